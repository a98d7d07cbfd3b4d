// A fresh folder per test (or per suite, for fixture images), removed with everything in it
// afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "base/text.h"

namespace vt::test {

// Owns one folder on disk for as long as the object lives. Streams or handles on its files belong
// in a narrower scope, so that they are closed before the folder goes.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and path_ is
    // taken from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_.string() + "/" + name; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  base::String UPath(const std::string& name) const { return base::FromUtf8(Path(name)); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes can be read back
    // right after the call.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names of the entries in the folder, sorted.
  std::string Listing() const {
    std::string out;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.insert(e.path().filename().string());
    // A space follows the last name too, so expected strings must end with one.
    for (const auto& n : names) out += n + " ";
    return out;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::test
