#include "crash/core/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/fd.h"
#include "base/text.h"
#include "base/user_folders.h"
#include "crash/core/module_paths.h"
#include "crash/core/qel_paths.h"

namespace vt::crash {
namespace {

// A folder only this process's user can write to: nobody else can plant, rename or take a name
// in it first. A shared folder such as /tmp is never used, whatever its sticky bit says.
bool IsPrivateParent(const std::string& path) {
  struct stat st {};
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The user's runtime or temp folder when it is private, else the program's folder in the user's
// state home (private, made when missing).
std::string TempParent() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && IsPrivateParent(v)) return v;
  }
  try {
    const std::string state = base::UserStateFolder();
    return IsPrivateParent(state) ? state : "";
  } catch (...) {
    return "";
  }
}

std::string ProgramName() {
  const std::u16string exe = FileNameOfPath<char16_t>(GetModulePath(0));
  return base::ToUtf8(StripExtension(exe.empty() ? u"velltarvik" : exe));
}

std::string FolderPath(const std::string& temp, const std::string& program_name) {
  std::string parent = temp;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  return parent + "/" + program_name + ".qelExcept";
}

// Opens the folder when it is a real folder of ours; -1 otherwise.
base::Fd OpenOwnFolder(const std::string& path) {
  base::Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return base::Fd(-1);
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return base::Fd(-1);
  return fd;
}

}  // namespace

std::u16string QelTempFolderIn(const std::string& temp, const std::string& program_name) {
  if (temp.empty() || program_name.empty()) return {};
  const std::string path = FolderPath(temp, program_name);
  mkdir(path.c_str(), 0700);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if (OpenOwnFolder(path).get() < 0) return {};
  return base::FromUtf8(path + "/");
}

std::u16string GetQelTempFolder() {
  return QelTempFolderIn(TempParent(), ProgramName());
}

void ClearQelTempFolder() {
  ClearQelTempFolderIn(TempParent(), ProgramName());
}

void ClearQelTempFolderIn(const std::string& temp, const std::string& program_name) {
  if (temp.empty() || program_name.empty()) return;
  const std::string path = FolderPath(temp, program_name);
  base::Fd fd = OpenOwnFolder(path);
  if (fd.get() < 0) return;
  DIR* dir = fdopendir(dup(fd.get()));
  if (dir == nullptr) return;
  while (const dirent* d = readdir(dir)) {
    if (d->d_type == DT_DIR) continue;
    unlinkat(fd.get(), d->d_name, 0);
  }
  closedir(dir);
  rmdir(path.c_str());
}

}  // namespace vt::crash
