// The shared TempDir, and the shell helpers that make fixture images in one.
#pragma once

#include <cstdlib>
#include <string>

#include "base/temp_dir.h"

namespace vt::test {

// Runs a shell command quietly; true when it exits with 0.
inline bool Run(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// Makes an empty NTFS image of `mib` MiB with mkntfs and its extra options.
inline bool MakeNtfsImage(const std::string& file, int mib, const std::string& options = "") {
  return Run("rm -f '" + file + "' && truncate -s " + std::to_string(mib) + "M '" + file +
             "' && mkntfs -F -f -q " + options + " '" + file + "'");
}

}  // namespace vt::test
