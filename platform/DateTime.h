// Dates and times as the program keeps them: TDateTime is days since
// 1899-12-30 as a double (the fraction is the time of day); file stamps are
// in the packed DOS form (date in the high 16 bits, time in the low 16).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

using TDateTime = double;

// A time of day as a TDateTime fraction (hours may exceed 23).
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDate(int year, int month, int day);
void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& millisecond);
void DecodeDate(TDateTime t, int& year, int& month, int& day);

// The modification time as a packed DOS stamp in local time, clamped to the
// DOS range 1980-01-01 00:00:00 .. 2107-12-31 23:59:58, so no stamp is 0.
std::int32_t UnixToDosDateTime(std::time_t t);
TDateTime DosDateTimeToDateTime(std::int32_t dos);

// "hh:nn:ss" of a time of day (hours mod 24 as the platform formats them).
std::string FormatTimeHMS(TDateTime t);
// "hh:nn:ss" of a length of time: the hours go past 23 ("105:31:02").
std::string FormatHoursHMS(TDateTime t);

// The current local time.
TDateTime Now();

} // namespace platform
