// The OS version the program's version tests see. They ask for a Windows version: the platform
// reports Windows 10 (10.0, a Windows 10 build), so the program takes its Windows 10 paths. The
// host's real kernel and distribution are reported only where a person reads them.
#pragma once

#include <cstdint>

namespace vt::sys {

// The layout of the system's extended version record (284 bytes).
struct OsVersionInfoEx {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char16_t szCSDVersion[128];
  uint16_t wServicePackMajor;
  uint16_t wServicePackMinor;
  uint16_t wSuiteMask;
  uint8_t wProductType;
  uint8_t wReserved;
};
static_assert(sizeof(OsVersionInfoEx) == 284);

inline constexpr uint32_t kReportedMajorVersion = 10;
inline constexpr uint32_t kReportedMinorVersion = 0;
inline constexpr uint32_t kReportedBuildNumber = 19045;

// Fills `info` (its size member first) with the reported version; always succeeds.
bool GetOSVersionEx(OsVersionInfoEx& info);

}  // namespace vt::sys
