/*
 * Answers questions about paths with lstat and plain string work, and reports privileges by
 * parsing the process's own status text. The size routine goes through LstatPath, so an empty path
 * counts as a missing entry there too. Nothing is cached between calls.
 */
#include "engine/file_routines.h"

#include <linux/capability.h>

#include <fstream>
#include <string>

namespace vt::engine {

namespace {

// The effective capability set from /proc/self/status.
bool HasCapability(int cap) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("CapEff:")) continue;
    // The text after the seven characters of "CapEff:" is hexadecimal, and stoull skips the tab
    // before it. With 0000000000000004 and cap 2, (4 >> 2) & 1 is 1.
    uint64_t bits = std::stoull(line.substr(7), nullptr, 16);
    return (bits >> cap) & 1;
  }
  return false;
}

}  // namespace

bool LstatPath(base::StringView path, struct stat& st) {
  return !path.empty() && ::lstat(base::ToFileName(path).c_str(), &st) == 0;
}

base::StringView LastPathComponent(base::StringView path) {
  size_t slash = path.find_last_of(base::PathDelim);
  // A path that ends with the delimiter gives an empty view. The result points into the caller's
  // text.
  return slash == base::StringView::npos ? path : path.substr(slash + 1);
}

int64_t GetFileSizeByFindFirst(base::StringView path) {
  struct stat st {};
  if (!LstatPath(path, st)) return -1;
  return st.st_size;
}

bool EnablePrivilege(base::StringView name) {
  if (name == u"SeBackupPrivilege") return HasCapability(CAP_DAC_READ_SEARCH);
  if (name == u"SeDebugPrivilege") return HasCapability(CAP_SYS_PTRACE);
  return false;
}

base::String IncludeTrailingBackslash(base::StringView path) {
  base::String out(path);
  if (out.empty() || out.back() != base::PathDelim) out += base::PathDelim;
  return out;
}

}  // namespace vt::engine
