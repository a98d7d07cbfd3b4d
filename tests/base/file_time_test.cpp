/*
 * Checks the conversions between file times, DOS date and time words, Unix times, timespec,
 * calendar fields and local time, mostly as round trips at the edges of each range. A file time of
 * 0 doubles as "no time", which invalid DOS dates and times before 1601 have to give. The DOS
 * helpers pack their fields unchecked, so the table can also hold impossible dates.
 */
#include "base/file_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace vt::base;

namespace {

// Year since 1980 from bit 9, month from bit 5, day from bit 0: 2024-02-29 gives 44 << 9 | 2 << 5
// | 29 = 22621. Month 13 and day 0 still fit their fields.
uint16_t DosDate(int year, int month, int day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}
// Seconds count in twos: 29 means 58 seconds, and 30 fits the five bits but would mean 60.
uint16_t DosTime(int hour, int minute, int second_pairs) {
  return uint16_t(hour << 11 | minute << 5 | second_pairs);
}

// Sets TZ for one test and restores the previous zone afterwards.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // Copied at once, since the setenv below may invalidate the string getenv points to.
    if (const char* old = getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  // Tells an unset TZ from an empty one, which old_ alone cannot.
  bool had_ = false;
};

}  // namespace

TEST(FileTime, DosDateTimeEdges) {
  struct Case {
    uint16_t date, time;
    const char* text;  // nullptr: invalid, gives 0
  } cases[] = {
      {DosDate(1980, 1, 1), DosTime(0, 0, 0), "1980-01-01 00:00:00"},
      {DosDate(2107, 12, 31), DosTime(23, 59, 29), "2107-12-31 23:59:58"},
      {DosDate(2024, 2, 29), DosTime(12, 30, 15), "2024-02-29 12:30:30"},
      {DosDate(2000, 2, 29), 0, "2000-02-29 00:00:00"},
      {DosDate(2100, 2, 29), 0, nullptr},  // not a leap year
      {DosDate(2023, 2, 29), 0, nullptr},
      {DosDate(2023, 4, 31), 0, nullptr},
      {DosDate(2023, 0, 1), 0, nullptr},
      {DosDate(2023, 13, 1), 0, nullptr},
      {DosDate(2023, 1, 0), 0, nullptr},
      {0, 0, nullptr},  // an unused FAT field
      {DosDate(2023, 1, 1), DosTime(24, 0, 0), nullptr},
      {DosDate(2023, 1, 1), DosTime(0, 60, 0), nullptr},
      {DosDate(2023, 1, 1), DosTime(0, 0, 30), nullptr},
  };
  for (const auto& c : cases) {
    FileTime ft = DosDateTimeToFileTime(c.date, c.time);
    if (!c.text) {
      EXPECT_EQ(ft, 0u) << c.date << " " << c.time;
      continue;
    }
    EXPECT_EQ(ToUtf8(FileTimeToText(ft)), c.text);
    // The date sits in the upper 16 bits and the time in the lower 16.
    EXPECT_EQ(FileTimeToDosDateTime(ft), uint32_t(c.date) << 16 | c.time) << c.text;
  }
  EXPECT_FALSE(FileTimeToDosDateTime(UnixTimeToFileTime(0)));  // 1970 lies before DOS dates
}

TEST(FileTime, UnixRoundTrips) {
  EXPECT_EQ(UnixTimeToFileTime(0), kUnixEpochFileTime);
  EXPECT_EQ(FileTimeToText(UnixTimeToFileTime(0)), u"1970-01-01 00:00:00");
  EXPECT_EQ(UnixTimeToFileTime(-11'644'473'601), 0u);  // before 1601
  for (int64_t t : {int64_t(-11'644'473'600), int64_t(-1), int64_t(0), int64_t(1'700'000'000),
                    int64_t(32'503'680'000)}) {
    EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(t)), t);
    // A file time counts 100 ns steps; these nanoseconds are a multiple of 100, so nothing is lost
    // on the way.
    timespec ts{static_cast<time_t>(t), 123'456'700};
    timespec back = FileTimeToTimespec(TimespecToFileTime(ts));
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
  }
  // Half a second before the epoch rounds towards the past.
  EXPECT_EQ(FileTimeToUnixTime(kUnixEpochFileTime - 5'000'000), -1);
  FileTime now = NowFileTime();
  EXPECT_GT(now, UnixTimeToFileTime(1'700'000'000));
}

TEST(FileTime, SystemTimeRoundTripsAndValidates) {
  // The day of the week goes in as 0 although the date is a Monday; it comes back as 1, worked out
  // from the date.
  SystemTime st{2024, 7, 15, 0, 13, 45, 30, 250};
  auto ft = SystemTimeToFileTime(st);
  ASSERT_TRUE(ft);
  SystemTime back = FileTimeToSystemTime(*ft);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.day, 15);
  EXPECT_EQ(back.day_of_week, 1);  // a Monday
  EXPECT_EQ(back.milliseconds, 250);
  EXPECT_EQ(FileTimeToSystemTime(0).day_of_week, 1);  // 1601-01-01 was a Monday too
  st.month = 13;
  EXPECT_FALSE(SystemTimeToFileTime(st));
}

TEST(FileTime, LocalTimeFollowsTheZoneInForceOnThatDate) {
  // One hour ahead of UTC, two from the last Sunday in March to the last Sunday in October. With
  // the rule spelled out, no installed zone data is needed.
  ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
  auto at = [](int y, int mo, int d, int h) {
    return *SystemTimeToFileTime({y, mo, d, 0, h, 0, 0, 0});
  };
  struct Case {
    FileTime utc, local;
  } cases[] = {
      {at(2024, 1, 15, 12), at(2024, 1, 15, 13)},  // winter: +1
      {at(2024, 7, 15, 12), at(2024, 7, 15, 14)},  // summer: +2
      {at(2024, 3, 31, 1), at(2024, 3, 31, 3)},    // the first summer hour
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTimeToLocalFileTime(c.utc), c.local) << ToUtf8(FileTimeToText(c.utc));
    EXPECT_EQ(LocalFileTimeToFileTime(c.local), c.utc) << ToUtf8(FileTimeToText(c.local));
  }
  // An invalid FAT date stays "no time" instead of wrapping round to the far future.
  EXPECT_EQ(LocalFileTimeToFileTime(DosDateTimeToFileTime(0, 0)), 0u);
  // Taking an hour off a local time of 1 would fall below zero, so this gives 0 as well.
  EXPECT_EQ(LocalFileTimeToFileTime(1), 0u);
  EXPECT_EQ(FileTimeToLocalFileTime(0), 0u);
}
