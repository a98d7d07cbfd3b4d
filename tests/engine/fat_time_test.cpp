/*
 * Checks the conversion of packed FAT date and time stamps, which hold local time, to UTC file
 * times. A fixture fixes the zone before each test, so results don't hang on the machine's own.
 * Impossible stamps must give 0; valid ones must agree with the general conversion routines.
 */
#include "engine/fat_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/support/fat_images.h"

namespace vt::engine {
namespace {

// Nothing is masked: month 13 still fits its 4 bits and spoils no neighbour. 2021-07-04 packs as
// 41<<9 | 7<<5 | 4 = 21220.
uint16_t Date(int y, int m, int d) {
  return uint16_t(((y - 1980) << 9) | (m << 5) | d);
}
// Seconds are stored halved, so odd ones would be lost; the cases use even ones.
uint16_t Time(int h, int m, int s) {
  return uint16_t((h << 11) | (m << 5) | (s / 2));
}

class FatTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", vt::test::kFatFixtureZone, 1);
    tzset();
  }
};

TEST_F(FatTimeTest, ImpossibleStampsGiveZero) {
  FatTimeConverter times;
  const std::pair<uint16_t, uint16_t> cases[] = {
      {0, 0},                               // never set
      {Date(2021, 13, 1), Time(10, 0, 0)},  // month 13
      {Date(2021, 0, 1), Time(10, 0, 0)},   // month 0
      {Date(2021, 2, 30), Time(10, 0, 0)},  // no such day
      {Date(2021, 4, 0), Time(10, 0, 0)},   // day 0
      {Date(2021, 4, 1), Time(24, 0, 0)},   // hour 24
      {Date(2021, 4, 1), Time(10, 60, 0)},  // minute 60
  };
  for (auto [date, time] : cases) EXPECT_EQ(times.ToUtc(date, time), 0u) << date << " " << time;
}

TEST_F(FatTimeTest, LocalStampsBecomeUtcAcrossZoneChanges) {
  FatTimeConverter times;
  // The March pair straddles the hour Berlin skips, the October pair the hour it repeats; the last
  // two are the ends of the 7-bit year.
  const std::pair<uint16_t, uint16_t> cases[] = {
      {Date(2021, 7, 4), Time(13, 45, 10)}, {Date(2020, 1, 15), Time(8, 30, 20)},
      {Date(2021, 3, 28), Time(1, 59, 58)}, {Date(2021, 3, 28), Time(3, 0, 0)},
      {Date(2021, 10, 31), Time(1, 30, 0)}, {Date(2021, 10, 31), Time(3, 30, 0)},
      {Date(1980, 1, 1), Time(0, 0, 0)},    {Date(2107, 12, 31), Time(23, 59, 58)},
  };
  for (int round = 0; round < 2; ++round) {  // the second round comes from what was remembered
    for (auto [date, time] : cases) {
      base::FileTime local = base::DosDateTimeToFileTime(date, time);
      EXPECT_EQ(times.ToUtc(date, time), base::LocalFileTimeToFileTime(local));
    }
  }
  // 13:45:10 on a summer day in Berlin is 11:45:10 UTC.
  auto want = base::SystemTimeToFileTime({2021, 7, 4, 0, 11, 45, 10, 0});
  EXPECT_EQ(times.ToUtc(Date(2021, 7, 4), Time(13, 45, 10)), *want);
}

}  // namespace
}  // namespace vt::engine
