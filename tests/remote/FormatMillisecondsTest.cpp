/*
 * Checks the text FormatMilliseconds gives for a time and a style number, by comparing a table of
 * inputs with exact strings, among them negative times, both int32 limits and unknown styles.
 */
#include "remote/MP3Remote.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FormatMilliseconds, Styles)
{
    // Style 1 folds hours into minutes: 3723004 ms is 62 minutes and 3004 ms, so "62:03.004".
    // INT32_MIN has no positive int32 counterpart, so its magnitude needs a wider or unsigned
    // type.
    struct Case {
        std::int32_t ms;
        std::uint8_t style;
        const char* text;
    } cases[] = {
        {3723004, 0, "01:02:03.004"},
        {0, 0, "00:00:00.000"},
        {-1, 0, "-00:00:00.001"},
        {59999, 0, "00:00:59.999"},
        {36000000, 0, "10:00:00.000"},
        {359999999, 0, "99:59:59.999"},
        {360000000, 0, "100:00:00.000"}, // hours past two digits: all digits
        {125250, 1, "2:05.250"},
        {600000, 1, "10:00.000"},
        {3723004, 1, "62:03.004"},       // minutes may exceed 59
        {5, 1, "0:00.005"},
        {45, 1, "0:00.045"},
        {-125250, 1, "-2:05.250"},
        {125250, 2, "2:05"},
        {1999, 2, "0:01"},               // truncated, not rounded
        {-59999, 2, "-0:59"},
        {125250, 3, "125.250"},
        {999, 3, "0.999"},
        {-1000, 3, "-1.000"},
        {65536000, 3, "65536.000"},
        {INT32_MAX, 0, "596:31:23.647"},
        {INT32_MIN, 0, "-596:31:23.648"},
        {INT32_MIN, 3, "-2147483.648"},
        {125250, 4, ""},
        {125250, 255, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMilliseconds(c.ms, c.style), c.text) << c.ms << " style " << int(c.style);
}
