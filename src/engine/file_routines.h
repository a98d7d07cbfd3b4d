// Small routines the scanning code shares: lstat and the size of a file by its path, privileges,
// the last part of a path and the trailing path delimiter.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "base/text.h"

namespace vt::engine {

// The longest path the scans give a record, in UTF-16 units: the longest path NTFS lets Windows
// open. What lies deeper is left out, so that path text cannot grow with the square of the depth.
inline constexpr size_t kMaxPath = 32767;

// The size of the entry at `path` (a symbolic link's own size, not its target's), or -1 when
// there is none. A relative path is taken from the working folder.
int64_t GetFileSizeByFindFirst(base::StringView path);

// True when the process holds the right the privilege stands for: "SeBackupPrivilege" (reading
// any file) and "SeDebugPrivilege" (reaching other processes). Linux grants these through
// capabilities, which a process cannot take for itself, so this only reports. False for an
// empty or unknown name.
bool EnablePrivilege(base::StringView name);

// lstat of `path`: the entry itself, a symbolic link not followed. False when there is none.
bool LstatPath(base::StringView path, struct stat& st);

// The part of `path` after its last delimiter; the whole path when it has none.
base::StringView LastPathComponent(base::StringView path);

// `path` with the path delimiter appended unless it ends with one.
base::String IncludeTrailingBackslash(base::StringView path);

}  // namespace vt::engine
