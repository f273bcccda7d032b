/*
 * Reads the wall clock as local time of day: 01:02:03.004 gives 3723004, so a seed can recur
 * daily.
 */
#include "session/Shuffle.h"

#include <ctime>

std::uint32_t MillisecondsSinceMidnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                      now.tv_nsec / 1000000);
}
