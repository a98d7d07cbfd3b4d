/*
 * Converts FILETIME ticks to and from Unix times, calendar fields, FAT stamps and local-clock
 * readings. Calendar work goes through day counts based on 1970, while Unix and calendar input
 * becomes ticks in FromSeconds1601, which clamps instead of wrapping. FAT stamps and text are
 * built on SystemTime. The local conversions look up the zone's offset and shift the ticks by it.
 */
#include "base/file_time.h"

#include <cstdio>
#include <ctime>

namespace vt::base {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDelta = 11'644'473'600;
constexpr int64_t kTicks = static_cast<int64_t>(kFileTimeTicksPerSecond);
// The last second that starts within the range, 1,844,674,407,370. FromSeconds1601 clamps from
// this second on, so adding a fraction of a second cannot overflow.
constexpr int64_t kMaxSeconds1601 = static_cast<int64_t>(UINT64_MAX / kFileTimeTicksPerSecond);

bool IsLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from 1 March, which puts the leap day last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years, so yoe stays within 0 to
  // 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // With March as month 0, the fraction gives the days before the month: April is 1, and (153 + 2)
  // / 5 = 31.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 has era 4, yoe 369 and doy 306, so doe is 135080 and 4 * 146097 + 135080 - 719468 =
  // 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes the leap days out so that 365 divides evenly into years. Day 0 has doe 135080: (135080 -
  // 92 + 3 - 0) / 365 = 369.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Seconds since 1601 as a FILETIME, clamped to the representable range.
FileTime FromSeconds1601(int64_t seconds, int64_t extra_ticks = 0) {
  if (seconds < 0) return 0;
  if (seconds >= kMaxSeconds1601) return UINT64_MAX;
  return static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond +
         static_cast<uint64_t>(extra_ticks);
}

// The local clock's offset from UTC, in seconds, at Unix time t.
int64_t UtcOffsetAt(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  // A time the C library cannot break down is treated as UTC.
  return localtime_r(&tt, &tm) ? tm.tm_gmtoff : 0;
}

FileTime Shift(FileTime ft, int64_t offset_seconds) {
  int64_t ticks = offset_seconds * kTicks;
  if (ticks < 0 && ft < static_cast<uint64_t>(-ticks)) return 0;
  if (ticks > 0 && UINT64_MAX - ft < static_cast<uint64_t>(ticks)) return UINT64_MAX;
  // A negative shift wraps as unsigned and still adds up to the right difference, since the two
  // tests above have ruled out leaving the range.
  return ft + static_cast<uint64_t>(ticks);
}

}  // namespace

FileTime UnixTimeToFileTime(int64_t seconds) {
  // Compared before adding, because the sum could overflow for very large input.
  if (seconds > kMaxSeconds1601 - kEpochDelta) return UINT64_MAX;
  return FromSeconds1601(seconds + kEpochDelta);
}

int64_t FileTimeToUnixTime(FileTime ft) {
  // Dividing before the epoch is subtracted rounds down on both sides of 1970: one tick before it
  // gives -1, not 0.
  return static_cast<int64_t>(ft / kFileTimeTicksPerSecond) - kEpochDelta;
}

FileTime TimespecToFileTime(const timespec& ts) {
  int64_t sec = ts.tv_sec + ts.tv_nsec / 1'000'000'000;
  int64_t nsec = ts.tv_nsec % 1'000'000'000;
  // A negative remainder borrows a second: 5 s and -1 ns become 4 s and 999,999,999 ns.
  if (nsec < 0) {
    nsec += 1'000'000'000;
    --sec;
  }
  if (sec > kMaxSeconds1601 - kEpochDelta) return UINT64_MAX;
  return FromSeconds1601(sec + kEpochDelta, nsec / 100);
}

timespec FileTimeToTimespec(FileTime ft) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(FileTimeToUnixTime(ft));
  // The remainder is unsigned, so tv_nsec is never negative, even when tv_sec is.
  ts.tv_nsec = static_cast<long>(ft % kFileTimeTicksPerSecond) * 100;
  return ts;
}

FileTime NowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return TimespecToFileTime(ts);
}

SystemTime FileTimeToSystemTime(FileTime ft) {
  int64_t seconds = static_cast<int64_t>(ft / kFileTimeTicksPerSecond);
  int64_t days = seconds / kSecondsPerDay;
  int64_t in_day = seconds % kSecondsPerDay;
  SystemTime st;
  // kEpochDelta is exactly 134,774 days, so this division loses nothing.
  CivilFromDays(days - kEpochDelta / kSecondsPerDay, st.year, st.month, st.day);
  st.day_of_week = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.hour = static_cast<int>(in_day / 3600);
  st.minute = static_cast<int>(in_day / 60 % 60);
  st.second = static_cast<int>(in_day % 60);
  st.milliseconds = static_cast<int>(ft % kFileTimeTicksPerSecond / 10000);
  return st;
}

std::optional<FileTime> SystemTimeToFileTime(const SystemTime& st) {
  // The month is checked before DaysInMonth uses it as a table index. day_of_week is not looked
  // at.
  if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 ||
      st.day > DaysInMonth(st.year, st.month) || st.hour < 0 || st.hour > 23 || st.minute < 0 ||
      st.minute > 59 || st.second < 0 || st.second > 59 || st.milliseconds < 0 ||
      st.milliseconds > 999)
    return std::nullopt;
  int64_t days = DaysFromCivil(st.year, st.month, st.day) + kEpochDelta / kSecondsPerDay;
  int64_t seconds = days * kSecondsPerDay + st.hour * 3600 + st.minute * 60 + st.second;
  return FromSeconds1601(seconds, int64_t(st.milliseconds) * 10000);
}

FileTime DosDateTimeToFileTime(uint16_t dos_date, uint16_t dos_time) {
  SystemTime st;
  st.year = 1980 + (dos_date >> 9);
  st.month = (dos_date >> 5) & 0x0F;
  st.day = dos_date & 0x1F;
  st.hour = dos_time >> 11;
  st.minute = (dos_time >> 5) & 0x3F;
  st.second = (dos_time & 0x1F) * 2;  // 30 and 31 give 60 and 62, rejected below
  // A zero date word has month 0 and day 0, so it fails the check as well.
  return SystemTimeToFileTime(st).value_or(0);
}

std::optional<uint32_t> FileTimeToDosDateTime(FileTime ft) {
  SystemTime st = FileTimeToSystemTime(ft);
  if (st.year < 1980 || st.year > 2107) return std::nullopt;
  // The year test above keeps the offset within seven bits. 2024-05-06 gives 44 << 9 | 5 << 5 | 6
  // = 22694.
  uint32_t date = uint32_t(st.year - 1980) << 9 | uint32_t(st.month) << 5 | uint32_t(st.day);
  uint32_t time = uint32_t(st.hour) << 11 | uint32_t(st.minute) << 5 | uint32_t(st.second / 2);
  return date << 16 | time;
}

FileTime FileTimeToLocalFileTime(FileTime utc) {
  if (utc == 0) return 0;
  return Shift(utc, UtcOffsetAt(FileTimeToUnixTime(utc)));
}

FileTime LocalFileTimeToFileTime(FileTime local) {
  if (local == 0) return 0;
  // The offset depends on the UTC moment we are looking for: guess with the offset at the
  // local reading, then correct once. Near a change of offset the second guess decides; in a
  // skipped hour the first one stands.
  int64_t reading = FileTimeToUnixTime(local);
  int64_t offset = UtcOffsetAt(reading);
  int64_t second = UtcOffsetAt(reading - offset);
  // Take a zone going from +1 to +2 at 01:00 UTC. A reading of 01:30 first guesses +2, then finds
  // +1, which holds at 00:30 UTC and is taken. For the skipped 02:30, +1 leads to 01:30 UTC, where
  // +2 applies, so +2 stays.
  if (second != offset && UtcOffsetAt(reading - second) == second) offset = second;
  return Shift(local, -offset);
}

String FileTimeToText(FileTime ft) {
  SystemTime st = FileTimeToSystemTime(ft);
  char buf[48];
  // The year may take five digits, up to 60056, so the text has at most 20 characters.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", st.year, st.month, st.day,
                st.hour, st.minute, st.second);
  return FromLatin1(buf);
}

}  // namespace vt::base
