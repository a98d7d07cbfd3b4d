/*
 * Checks three file helpers against real files and the kernel's own answers: a size lookup by
 * path, the appending of a path delimiter, and a privilege query mapped to Linux capabilities.
 */
#include "engine/file_routines.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

#include "engine/support/temp_dir.h"

namespace vt::engine {
namespace {

TEST(GetFileSizeByFindFirst, SizeOfAFileOrMinusOneWhenThereIsNone) {
  test::TempDir dir;
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the size is asked.
  std::ofstream(dir.File("five.bin")) << "12345";
  std::ofstream(dir.File("star*name")) << "ab";
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("five.bin"))), 5);
  // Names are literal: '*' is an ordinary character on Linux.
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("star*name"))), 2);
  // Would match five.bin if the name were taken as a pattern.
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("f*"))), -1);
  EXPECT_EQ(GetFileSizeByFindFirst(base::FromUtf8(dir.File("gone"))), -1);
  EXPECT_EQ(GetFileSizeByFindFirst(u""), -1);
}

TEST(IncludeTrailingBackslash, AppendsTheDelimiterOnce) {
  EXPECT_EQ(IncludeTrailingBackslash(u"/mnt/a"), u"/mnt/a/");
  EXPECT_EQ(IncludeTrailingBackslash(u"/mnt/a/"), u"/mnt/a/");
  EXPECT_EQ(IncludeTrailingBackslash(u""), u"/");
}

// The capability as the kernel reports it to capget, apart from how the code reads it.
bool KernelGrants(int cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Version 3 splits the capabilities over two 32-bit words: CAP_SYS_PTRACE, 19, is bit 19 of
  // data[0].
  return (data[cap / 32].effective >> (cap % 32)) & 1;
}

TEST(EnablePrivilege, ReportsTheCapabilityThePrivilegeStandsForAndRefusesOtherNames) {
  struct Case {
    const char16_t* name;
    int cap;  // -1: always refused
  };
  const Case cases[] = {
      {u"SeBackupPrivilege", CAP_DAC_READ_SEARCH},
      {u"SeDebugPrivilege", CAP_SYS_PTRACE},
      {u"", -1},
      {u"SeNoSuchPrivilege", -1},
      {u"sebackupprivilege", -1},
  };
  // Expecting what the kernel grants lets the test pass with or without root. The check for -1
  // comes first, so no negative index or shift is reached.
  for (const Case& c : cases)
    EXPECT_EQ(EnablePrivilege(c.name), c.cap >= 0 && KernelGrants(c.cap)) << base::ToUtf8(c.name);
}

}  // namespace
}  // namespace vt::engine
