// FILETIME: 100-nanosecond ticks since 1601-01-01 00:00 UTC, the time stamp of every file
// record. A local FILETIME counts the same ticks on the local clock instead. 0 means "no time".
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>

#include "base/text.h"

namespace vt::base {

using FileTime = uint64_t;

inline constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;
// 1970-01-01 00:00 UTC as a FILETIME.
inline constexpr uint64_t kUnixEpochFileTime = 116'444'736'000'000'000ull;

// Times before 1601 give 0; seconds round towards the past.
FileTime UnixTimeToFileTime(int64_t seconds);
int64_t FileTimeToUnixTime(FileTime ft);
FileTime TimespecToFileTime(const timespec& ts);
timespec FileTimeToTimespec(FileTime ft);

// The current time.
FileTime NowFileTime();

// A calendar date and time, as a FILETIME reads on a clock.
struct SystemTime {
  int year = 1601, month = 1, day = 1;  // month 1-12
  int day_of_week = 1;                  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};
SystemTime FileTimeToSystemTime(FileTime ft);
// nullopt when a field is out of range or the date lies before 1601.
std::optional<FileTime> SystemTimeToFileTime(const SystemTime& st);

// A FAT date (bits 15-9 years since 1980, 8-5 month, 4-0 day) and time (bits 15-11 hour,
// 10-5 minute, 4-0 seconds / 2) as a FILETIME on the same clock. An impossible date or time
// gives 0.
FileTime DosDateTimeToFileTime(uint16_t dos_date, uint16_t dos_time);
// The other way, rounding odd seconds down; nullopt outside 1980-2107.
std::optional<uint32_t> FileTimeToDosDateTime(FileTime ft);  // date in the high 16 bits

// Between UTC and the local clock of the process's time zone (TZ, as last read by tzset()),
// using the offset in force at that moment, so a summer date keeps its summer offset all year.
// 0 stays 0, and results are kept within the FILETIME range.
FileTime FileTimeToLocalFileTime(FileTime utc);
FileTime LocalFileTimeToFileTime(FileTime local);

// "YYYY-MM-DD hh:mm:ss" of the FILETIME as it stands (no zone conversion).
String FileTimeToText(FileTime ft);

}  // namespace vt::base
