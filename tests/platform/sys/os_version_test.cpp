/*
 * Checks that the version query fills its structure with the figures of Windows 10.
 */
#include "platform/sys/os_version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt::sys {
namespace {

TEST(GetOSVersionEx, ReportsWindows10) {
  OsVersionInfoEx info;
  // Filled with junk first, so a field the call leaves unwritten fails its check.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_TRUE(GetOSVersionEx(info));
  // 20 bytes of numbers, 128 two-byte characters and 8 closing bytes.
  EXPECT_EQ(info.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 19045u);
  EXPECT_EQ(info.dwPlatformId, 2u);
  EXPECT_EQ(info.szCSDVersion[0], u'\0');
  EXPECT_EQ(info.wServicePackMajor, 0);
}

}  // namespace
}  // namespace vt::sys
