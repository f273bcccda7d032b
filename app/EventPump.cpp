/*
 * Builds a closure that holds its own time of last run, counted from the end of processEvents().
 */
#include "app/EventPump.h"

#include <QCoreApplication>

std::function<void()> ThrottledEventPump()
{
    using Clock = std::chrono::steady_clock;
    return [last = Clock::time_point{}]() mutable {
        if (Clock::now() - last < PumpInterval)
            return;
        QCoreApplication::processEvents();
        last = Clock::now();
    };
}
