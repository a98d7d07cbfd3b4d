/*
 * Opens a folder by walking its path one name at a time, each looked up relative to the descriptor
 * of the folder before it, so that a checked part of the way cannot be swapped later.
 * OpenFolderSafely keeps the names still to visit in a queue, where the parts of a followed link's
 * target are put in front. The remaining functions split paths and judge the owner and mode of a
 * file.
 */
#include "base/safe_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "base/error.h"

namespace vt::base {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path

Fd OpenRoot(bool absolute) {
  return Fd(::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Only this process's user or root can add, remove or rename entries of the folder.
bool OnlyOwnerWrites(int dir) {
  struct stat st;
  if (::fstat(dir, &st) != 0) return false;
  return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ReadLink(int dir, const std::string& name) {
  std::string target(4096, '\0');
  ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
  // A full buffer may hold a target cut short, so it counts as a failure; the caller refuses an
  // empty result.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw Error("Cannot open the folder " + path + ": " + why);
}

}  // namespace

std::deque<std::string> PathParts(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // ".." is kept and later opened like any other name, so "/a//./../b" gives "a", "..", "b".
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

Fd OpenFolderSafely(const std::string& path, bool create) {
  if (path.empty()) Fail(path, "no path");
  std::deque<std::string> parts = PathParts(path);
  Fd dir = OpenRoot(path[0] == '/');
  int links = 0;
  while (dir.get() >= 0 && !parts.empty()) {
    std::string name = parts.front();
    struct stat st;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !create) Fail(path, OsErrorText(errno));
      // EEXIST means that someone else made the name in the meantime, which the next pass
      // examines.
      if (::mkdirat(dir.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(path, OsErrorText(errno));
      continue;  // looked at again: whoever made it, it must pass the same tests
    }
    // Removed only once the name is known to exist, so that the pass after mkdirat sees the same
    // name again.
    parts.pop_front();
    if (S_ISLNK(st.st_mode)) {
      if (!OnlyOwnerWrites(dir.get())) Fail(path, "a symbolic link another user may control");
      std::string target = ReadLink(dir.get(), name);
      // Counting the links ends a cycle of them, which would otherwise refill the queue forever.
      if (target.empty() || ++links > kMaxLinks) Fail(path, OsErrorText(ELOOP));
      std::deque<std::string> more = PathParts(target);
      // With "a/b" and a link a -> "x/y", the queue becomes x, y, b.
      parts.insert(parts.begin(), more.begin(), more.end());
      // A relative target goes on from `dir`, the folder that holds the link; an absolute one
      // starts again at the root.
      if (target[0] == '/') dir = OpenRoot(true);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) Fail(path, OsErrorText(ENOTDIR));
    // O_NOFOLLOW makes the open fail if a link has replaced the folder since fstatat looked.
    dir = Fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (dir.get() < 0) Fail(path, OsErrorText(errno));
  return dir;
}

bool IsOwnPrivateFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & S_IWOTH) == 0;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/b" gives "/", not an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vt::base
