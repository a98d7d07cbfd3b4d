// The program's version record. The program file carries no version resource on this system:
// the build writes the project's version into the program as a constant.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace vt::app {

// The first 44 bytes of a fixed file-version record, field by field: the version a.b.c.d is
// FileVersionMS = a << 16 | b and FileVersionLS = c << 16 | d.
struct TFixedFileInfo {
  uint32_t Signature = 0;
  uint32_t StrucVersion = 0;
  uint32_t FileVersionMS = 0;
  uint32_t FileVersionLS = 0;
  uint32_t ProductVersionMS = 0;
  uint32_t ProductVersionLS = 0;
  uint32_t FileFlagsMask = 0;
  uint32_t FileFlags = 0;
  uint32_t FileOS = 0;
  uint32_t FileType = 0;
  uint32_t FileSubtype = 0;
  friend bool operator==(const TFixedFileInfo&, const TFixedFileInfo&) = default;
};
static_assert(sizeof(TFixedFileInfo) == 44);

// This program's record, made from the build's version number.
TFixedFileInfo ProgramVersionInfo();

// The program's own file (the running executable, through any link to it) gives
// ProgramVersionInfo; any other file has no version record here, and `info` is left as it was.
void GetFileVersionFixedInfo(base::StringView path, TFixedFileInfo& info);

// a + "." + b + c + "." + d in decimal, b and c run together: 2.2.6.131 gives 2.26.131.
base::String VersionText(const TFixedFileInfo& info);

// The build number d.
int BuildNumber(const TFixedFileInfo& info);

// The program file's folder with a trailing delimiter.
base::String ProgramFolder();

}  // namespace vt::app
