// A temporary folder for fixture images, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-engine-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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
