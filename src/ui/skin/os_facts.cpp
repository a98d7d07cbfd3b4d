/*
 * Reports a fixed 10.0 and tests only the major number, so IsWindows10() is true.
 */
#include "ui/skin/os_facts.h"

namespace vt::skin {

OsVersion ReportedOsVersion() {
  return {10, 0};
}

bool IsWindows10Version(const OsVersion& version) {
  return version.major == 10;
}

bool IsWindows10() {
  return IsWindows10Version(ReportedOsVersion());
}

}  // namespace vt::skin
