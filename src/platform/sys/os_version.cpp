/*
 * Answers version queries with fixed constants; the host is not asked.
 */
#include "platform/sys/os_version.h"

#include <cstring>

namespace vt::sys {

namespace {
constexpr uint32_t kPlatformWin32Nt = 2;
constexpr uint8_t kWorkstation = 1;
}  // namespace

bool GetOSVersionEx(OsVersionInfoEx& info) {
  // Clearing first leaves the service pack fields and suite mask at zero and szCSDVersion as an
  // empty text.
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = kReportedMajorVersion;
  info.dwMinorVersion = kReportedMinorVersion;
  info.dwBuildNumber = kReportedBuildNumber;
  info.dwPlatformId = kPlatformWin32Nt;
  info.wProductType = kWorkstation;
  return true;
}

}  // namespace vt::sys
