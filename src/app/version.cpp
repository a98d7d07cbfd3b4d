/*
 * Turns the build's version constants into a version record, and reads text and a build number
 * back out of such a record. A lookup by path answers only for the running executable, which is
 * found through /proc/self/exe and compared by device and inode, so a link or another spelling of
 * the path still matches.
 */
#include "app/version.h"

#include <sys/stat.h>

#include <filesystem>

namespace vt::app {

namespace {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A link that cannot be read gives an empty path instead of an exception, and
  // GetFileVersionFixedInfo takes that as no match.
  return ec ? std::filesystem::path() : exe;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

TFixedFileInfo ProgramVersionInfo() {
  TFixedFileInfo info;
  info.Signature = 0xFEEF04BD;
  info.StrucVersion = 0x00010000;
  info.FileVersionMS = (VT_VERSION_MAJOR << 16) | VT_VERSION_MINOR;
  info.FileVersionLS = (VT_VERSION_PATCH << 16) | VT_VERSION_TWEAK;
  info.ProductVersionMS = info.FileVersionMS;
  info.ProductVersionLS = info.FileVersionLS;
  info.FileFlagsMask = 0x3F;
  info.FileOS = 0x40004;  // VOS_NT_WINDOWS32, as the record's readers expect
  info.FileType = 1;      // VFT_APP
  return info;
}

void GetFileVersionFixedInfo(base::StringView path, TFixedFileInfo& info) {
  std::filesystem::path exe = ProgramFile();
  if (!exe.empty() && SameFile(base::ToUtf8(path), exe.string())) info = ProgramVersionInfo();
}

base::String VersionText(const TFixedFileInfo& info) {
  return base::IntToStr(info.FileVersionMS >> 16) + u"." +
         base::IntToStr(info.FileVersionMS & 0xFFFF) + base::IntToStr(info.FileVersionLS >> 16) +
         u"." + base::IntToStr(info.FileVersionLS & 0xFFFF);
}

int BuildNumber(const TFixedFileInfo& info) {
  return static_cast<int>(info.FileVersionLS & 0xFFFF);
}

base::String ProgramFolder() {
  std::filesystem::path exe = ProgramFile();
  return base::FromUtf8(exe.parent_path().string()) + base::PathDelim;
}

}  // namespace vt::app
