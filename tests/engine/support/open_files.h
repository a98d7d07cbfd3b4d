// What this process holds open.
#pragma once

#include <filesystem>
#include <string>

namespace vt::test {

// How many descriptors of this process are open on `path`.
inline int OpenDescriptorsOn(const std::string& path) {
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec).string() == path) ++n;
  }
  return n;
}

}  // namespace vt::test
