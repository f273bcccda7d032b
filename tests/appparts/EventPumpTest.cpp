// The program's pump: a posted event is handled at the first pump, and
// again once PumpInterval has passed, however often long work pumps.
#include "app/EventPump.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

TEST(EventPump, HandlesWaitingEventsAtMostOncePerInterval)
{
    testsupport::App();
    auto pump = ThrottledEventPump();
    int handled = 0;
    QObject receiver;
    const auto post = [&] { QMetaObject::invokeMethod(&receiver, [&] { ++handled; }, Qt::QueuedConnection); };

    post();
    pump(); // the first pump asks the event loop at once
    EXPECT_EQ(handled, 1);

    // Long work pumping on: a posted event waits at most about an interval.
    post();
    const auto posted = std::chrono::steady_clock::now();
    while (handled < 2 && std::chrono::steady_clock::now() - posted < 50 * PumpInterval)
        pump();
    EXPECT_EQ(handled, 2);

    // After a pause longer than the interval the next pump handles it.
    post();
    std::this_thread::sleep_for(2 * PumpInterval);
    pump();
    EXPECT_EQ(handled, 3);
}

} // namespace
