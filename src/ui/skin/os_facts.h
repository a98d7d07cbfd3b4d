// The Windows version the port reports to the system's version tests. The port always
// answers 10.0, so the system takes its Windows 10 paths; the real Linux facts are for people
// reading a bug report, not for these tests. Kept here until the platform layer has its own
// OS facts.
#pragma once

namespace vt::skin {

struct OsVersion {
  unsigned major = 0;
  unsigned minor = 0;
};

// What RtlGetVersion would report: 10.0.
OsVersion ReportedOsVersion();
// True for every version with major number 10 (Windows 11 reports 10 as well).
bool IsWindows10Version(const OsVersion& version);
bool IsWindows10();

}  // namespace vt::skin
