#include "engine/file_routines.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

TEST(GetFileSizeByFindFirst, SizeOfAFileOrMinusOneWhenThereIsNone) {
  test::TempDir dir;
  std::ofstream(dir.File("five.bin")) << "12345";
  std::ofstream(dir.File("star*name")) << "ab";
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("five.bin"))), 5);
  // Names are literal: '*' is an ordinary character on Linux.
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("star*name"))), 2);
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("f*"))), -1);
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("gone"))), -1);
  EXPECT_EQ(GetFileSizeByFindFirst(u""), -1);
}

TEST(IncludeTrailingBackslash, AppendsTheDelimiterOnce) {
  EXPECT_EQ(IncludeTrailingBackslash(u"/mnt/a"), u"/mnt/a/");
  EXPECT_EQ(IncludeTrailingBackslash(u"/mnt/a/"), u"/mnt/a/");
  EXPECT_EQ(IncludeTrailingBackslash(u""), u"/");
}

TEST(EnablePrivilege, UnknownOrEmptyNamesAreRefused) {
  EXPECT_FALSE(EnablePrivilege(u""));
  EXPECT_FALSE(EnablePrivilege(u"SeNoSuchPrivilege"));
  // Whatever the process holds, asking twice gives the same answer.
  EXPECT_EQ(EnablePrivilege(u"SeBackupPrivilege"), EnablePrivilege(u"SeBackupPrivilege"));
}

}  // namespace
}  // namespace vt::engine
