/*
 * Walks a path one component at a time from "/" and returns the first reason why someone other
 * than root could change what it leads to, or an empty text when it finds none. `at` is the folder
 * reached so far and `folder_st` its status; the two must move together, since each entry is
 * judged against the folder that holds it. Links are followed by hand, so that the folders they
 * pass through are checked too.
 */
#include "platform/shell/root_only_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "base/error.h"
#include "base/safe_folder.h"

namespace vt::shell {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Group write counts whatever the group is, root's own included.
bool OthersWrite(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why the folder `folder` lets someone other than root change its entry `entry_st`.
std::string FolderFault(const std::string& folder, const struct stat& st,
                        const struct stat& entry_st) {
  if (st.st_uid != 0) return "the folder " + folder + " is not root's";
  // In a sticky folder users cannot rename or delete entries owned by others, so a root-owned
  // entry there passes: mode 1777 is accepted for it, 0777 is not.
  if (OthersWrite(st) && !((st.st_mode & S_ISVTX) && entry_st.st_uid == 0))
    return "the folder " + folder + " may be written by users other than root";
  return {};
}

std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  // A target that fills the buffer may have been cut short, so it is treated like a failed read.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

}  // namespace

std::string WhyNotRootOnly(const std::string& path) {
  if (path.empty() || path[0] != '/') return "the path " + path + " is not absolute";
  std::deque<std::string> parts = base::PathParts(path);
  std::string at = "/";
  struct stat folder_st;
  if (::lstat("/", &folder_st) != 0) return base::WithOsError("cannot look at /", errno);
  // "/" has no folder above it, so it stands as its own entry here.
  if (std::string fault = FolderFault("/", folder_st, folder_st); !fault.empty()) return fault;
  int links = 0;
  while (!parts.empty()) {
    std::string name = parts.front();
    parts.pop_front();
    if (name == "..") {
      at = Parent(at);
      // Going up changes the folder, so its status is read again before the next entry is judged
      // by it.
      if (::lstat(at.c_str(), &folder_st) != 0)
        return base::WithOsError("cannot look at " + at, errno);
      continue;
    }
    std::string next = Join(at, name);
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return base::WithOsError("cannot look at " + next, errno);
    if (std::string fault = FolderFault(at, folder_st, st); !fault.empty()) return fault;
    if (st.st_uid != 0) return next + " is not root's";
    if (S_ISLNK(st.st_mode)) {
      std::string target = ReadLink(next);
      if (target.empty() || ++links > kMaxLinks) return base::WithOsError(next, ELOOP);
      std::deque<std::string> more = base::PathParts(target);
      // The target's parts go before those still to come. With `at` "/a", a link to "../b" and "x"
      // remaining, the walk continues with "..", "b", "x" and reaches "/b/x". A relative target
      // starts from the link's own folder, so `at` stays.
      parts.insert(parts.begin(), more.begin(), more.end());
      if (target[0] == '/') {
        at = "/";
        ::lstat("/", &folder_st);
      }
      continue;
    }
    if (parts.empty()) {
      if (!S_ISREG(st.st_mode)) return next + " is not a file";
      if (OthersWrite(st)) return next + " may be written by users other than root";
      return {};
    }
    if (!S_ISDIR(st.st_mode)) return next + " is not a folder";
    // The new folder's own write bits are judged on the next pass, together with the entry looked
    // up in it.
    at = next;
    folder_st = st;
  }
  // Reached when the parts run out on a folder, as with a path ending in "..".
  return path + " is not a file";
}

}  // namespace vt::shell
