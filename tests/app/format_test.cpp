/*
 * Checks how sizes and times become the text the user sees, and where the separators and patterns
 * for that text come from. The formatting tests pass in a TFormatSettings of their own, so the
 * machine's locale does not decide the result; a default one gives the US forms and German() the
 * other. Local time depends on the process's TZ variable, so the date text tests share the
 * LocalTimes fixture and call Zone before they format.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "app/date_text.h"
#include "app/file_size.h"

namespace vt::app {
namespace {

// Sets four fields only; the names and the AM and PM texts keep their defaults.
TFormatSettings German() {
  TFormatSettings fs;
  fs.ThousandSeparator = u".";
  fs.DecimalSeparator = u",";
  fs.ShortDateFormat = u"%d.%m.%Y";
  fs.LongTimeFormat = u"%H:%M:%S";
  return fs;
}

struct SizeCase {
  int64_t size;
  const char* us;
  const char* de;
};

TEST(FormatFileSize, UsesBytesKbMbOrGbWithTheUsersSeparators) {
  constexpr int64_t kTB = int64_t(1) << 40;
  // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a MB, so
  // it rounds to 1,024.0 KB. A half goes up: 1280 / 1024 = 1.25 gives 1.3, while 1075 / 1024 =
  // 1.0498 gives 1.0. GB is the largest unit, and negative sizes stay in bytes however large they
  // are.
  const SizeCase cases[] = {
      {0, "0 Bytes", "0 Bytes"},
      {1023, "1,023 Bytes", "1.023 Bytes"},
      {1024, "1.0 KB", "1,0 KB"},
      {1536, "1.5 KB", "1,5 KB"},
      {1075, "1.0 KB", "1,0 KB"},
      {1076, "1.1 KB", "1,1 KB"},
      {1280, "1.3 KB", "1,3 KB"},
      {1048575, "1,024.0 KB", "1.024,0 KB"},
      {1048576, "1.0 MB", "1,0 MB"},
      {int64_t(1) << 30, "1.0 GB", "1,0 GB"},
      {-1, "-1 Bytes", "-1 Bytes"},
      {-123456, "-123,456 Bytes", "-123.456 Bytes"},
      {5 * kTB, "5,120.0 GB", "5.120,0 GB"},
      {5'000'000'000'000, "4,656.6 GB", "4.656,6 GB"},
      {std::numeric_limits<int64_t>::max(), "8,589,934,592.0 GB", "8.589.934.592,0 GB"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808 Bytes",
       "-9.223.372.036.854.775.808 Bytes"},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(base::ToUtf8(FormatFileSize(c.size, TFormatSettings{})), c.us) << c.size;
    EXPECT_EQ(base::ToUtf8(FormatFileSize(c.size, German())), c.de) << c.size;
  }
  TFormatSettings plain;
  plain.ThousandSeparator.clear();
  EXPECT_EQ(FormatFileSize(1048575, plain), u"1024.0 KB");
}

// Runs a test under a fixed time zone and puts the old one back.
class LocalTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer. The flag is kept
    // apart from the text, since an empty TZ is not the same as none.
    const char* tz = std::getenv("TZ");
    if (tz) old_tz_ = tz;
    had_tz_ = tz != nullptr;
  }
  void TearDown() override {
    if (had_tz_)
      ::setenv("TZ", old_tz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  static void Zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // The weekday is passed as 0 whatever the date. The result is dereferenced unchecked, so the
  // arguments must form a valid date.
  static base::FileTime Utc(int y, int mo, int d, int h, int mi, int s) {
    return *base::SystemTimeToFileTime({y, mo, d, 0, h, mi, s, 0});
  }

 private:
  std::string old_tz_;
  bool had_tz_ = false;
};

TEST_F(LocalTimes, DateTextLeavesOutTheTimeOnlyAtExactLocalMidnight) {
  Zone("UTC0");
  TFormatSettings us;
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 0, 0, 0), us), u"03/05/2024");
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 13, 4, 5), us), u"03/05/2024 01:04:05 PM");
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 0, 0, 1), us), u"03/05/2024 12:00:01 AM");
  // Times carry milliseconds: a tick past midnight is still midnight, a millisecond is not.
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 0, 0, 0) + 1, German()), u"05.03.2024");
  // A FILETIME unit is 100 ns, so 10000 of them make one millisecond: enough to bring the time
  // back, although its seconds still read 00:00:00.
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 0, 0, 0) + 10000, German()), u"05.03.2024 00:00:00");
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 5, 13, 4, 5), German()), u"05.03.2024 13:04:05");
  // No time at all: the FILETIME epoch, a midnight.
  EXPECT_EQ(FileTimeToDateText(0, German()), u"01.01.1601");
}

TEST_F(LocalTimes, DatesAreShownOnTheLocalClockWithItsSummerTime) {
  // POSIX writes the offset with its sign reversed: CET-1 is one hour ahead of UTC. Summer time
  // runs from the last Sunday of March to the last Sunday of October.
  Zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 23:00 UTC is already midnight of the next day in winter, and 22:00 UTC is in summer, so both
  // show a date alone.
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 3, 4, 23, 0, 0), German()), u"05.03.2024");
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 7, 4, 22, 0, 0), German()), u"05.07.2024");
  EXPECT_EQ(FileTimeToDateText(Utc(2024, 7, 4, 23, 0, 0), German()), u"05.07.2024 01:00:00");
  base::SystemTime t = FileTimeToLocalDateTime(Utc(2024, 12, 31, 23, 30, 0));
  EXPECT_EQ(t.year, 2025);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 30);
}

TEST(FormatSystemTime, WritesEachDirectiveAndLeavesOtherTextAlone) {
  base::SystemTime t{2007, 2, 9, 5, 7, 3, 4, 0};
  TFormatSettings fs;
  fs.TimeAMString = u"vorm.";
  // %E and %O are skipped as modifiers, while an unknown directive and a lone % at the end stay as
  // written.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"%d|%e|%m|%y|%Y", u"09| 9|02|07|2007"},
      {u"%H:%M:%S %I %p", u"07:03:04 07 vorm."},
      {u"%D %F", u"02/09/07 2007-02-09"},
      {u"%R %T", u"07:03 07:03:04"},
      {u"%r", u"07:03:04 vorm."},
      {u"%Y年%m月%d日", u"2007年02月09日"},
      {u"%Ey %Od", u"07 09"},
      {u"%a %A %b %B", u"Fri Friday Feb February"},
      {u"100%% %q %", u"100% %q %"},
  };
  for (const auto& [format, text] : cases) EXPECT_EQ(FormatSystemTime(format, t, fs), text);
  base::SystemTime noon{2007, 2, 9, 5, 12, 0, 0, 0};
  EXPECT_EQ(FormatSystemTime(u"%I %p", noon, fs), u"12 PM");
}

TEST(UserFormatSettings, ComeFromTheUsersLocale) {
  const char* old = std::getenv("LC_ALL");
  std::string saved = old ? old : "";
  ::setenv("LC_ALL", "C", 1);
  TFormatSettings fs = UserFormatSettings();
  EXPECT_EQ(fs.ThousandSeparator, u"");
  EXPECT_EQ(fs.DecimalSeparator, u".");
  EXPECT_EQ(fs.ShortDateFormat, u"%m/%d/%y");
  EXPECT_EQ(fs.LongTimeFormat, u"%H:%M:%S");
  EXPECT_EQ(fs.LongMonthNames[11], u"December");
  EXPECT_EQ(fs.ShortDayNames[0], u"Sun");
  ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  // A locale that does not exist falls back to the built-in defaults.
  EXPECT_EQ(UserFormatSettings().ShortDateFormat, TFormatSettings{}.ShortDateFormat);
  if (old)
    ::setenv("LC_ALL", saved.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace vt::app
