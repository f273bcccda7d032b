/*
 * Converts between TDateTime, packed DOS stamps, the system clock and text. Dates go through a day
 * count from 1970-01-01, which DaysFromCivil computes and DecodeDate inverts, shifted by 25569 to
 * the 1899 epoch. Date and time of day are encoded apart and added, so the whole part is the day
 * and the fraction the time.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day last: January 2000 belongs to 1999
    // here.
    y -= m <= 2;
    // The 399 makes the division round down for negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468; // days since 1970-01-01
}
// A TDateTime counts days from 1899-12-30.
constexpr long kDaysFrom1899_12_30To1970_01_01 = 25569;
} // namespace

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    // The .0 factors keep the sum in double, so large hour counts cannot overflow an int. 06:00
    // gives 0.25.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<double>(DaysFromCivil(year, month, day) + kDaysFrom1899_12_30To1970_01_01);
}

void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& millisecond)
{
    // floor, not truncation, so that -0.25 yields 0.75, a time of day that is still positive.
    double frac = t - std::floor(t);
    long long ms = std::llround(frac * 86400000.0);
    // Rounding can reach a full day, which would read as hour 24; it becomes 23:59:59.999.
    if (ms >= 86400000LL)
        ms = 86400000LL - 1;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

void DecodeDate(TDateTime t, int& year, int& month, int& day)
{
    long z = static_cast<long>(std::floor(t)) - kDaysFrom1899_12_30To1970_01_01 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days before dividing, so the last day of an era, 146096, gives year 399
    // and not 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the next calendar year, undoing the shift in DaysFromCivil.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::int32_t UnixToDosDateTime(std::time_t t)
{
    std::tm tm{};
    // A failed conversion leaves year 1900, which the clamp below turns into 1980-01-01.
    if (!localtime_r(&t, &tm))
        tm = std::tm{};
    int year = tm.tm_year + 1900;
    int mon = tm.tm_mon + 1, day = tm.tm_mday, hour = tm.tm_hour, min = tm.tm_min, sec = tm.tm_sec;
    if (year < 1980) {
        year = 1980; mon = 1; day = 1; hour = 0; min = 0; sec = 0;
    } else if (year > 2107) {
        year = 2107; mon = 12; day = 31; hour = 23; min = 59; sec = 58;
    }
    // 2024-05-17 packs to (44 << 9) | (5 << 5) | 17 = 22705. From 2044 on the top bit is set and
    // the stamp is negative, hence the unsigned cast when decoding.
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (mon << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (min << 5) | (sec / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

TDateTime DosDateTimeToDateTime(std::int32_t dos)
{
    const auto u = static_cast<std::uint32_t>(dos);
    const int date = static_cast<int>(u >> 16), time = static_cast<int>(u & 0xFFFF);
    const int year = (date >> 9) + 1980, mon = (date >> 5) & 15, day = date & 31;
    const int hour = time >> 11, min = (time >> 5) & 63, sec = (time & 31) * 2;
    // Month or day 0 is no date, so the result is 0.
    if (mon < 1 || mon > 12 || day < 1)
        return 0;
    return EncodeDate(year, mon, day) + EncodeTime(hour, min, sec);
}

std::string FormatTimeHMS(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h % 100, m, s);
    return buf;
}

std::string FormatHoursHMS(TDateTime t)
{
    // Rounds to milliseconds first, so a tiny error in the double does not cost a second. Zero and
    // negative lengths give 00:00:00.
    const long long ms = t > 0 ? std::llround(t * 86400000.0) : 0;
    const long long seconds = ms / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

TDateTime Now()
{
    const auto now = std::chrono::system_clock::now();
    // Seconds and milliseconds come from one clock reading and so belong together.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)
        + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
}

} // namespace platform
