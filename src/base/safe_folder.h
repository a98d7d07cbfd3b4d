// Reaching files that this process writes without letting another user steer it. The program
// runs as root, and some folders on the way to its files (the program's own folder, a user's
// home) may be writable by a user: a symbolic link there could send root's write anywhere.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <string>

#include "base/fd.h"

namespace vt::base {

// Opens the folder `path` (absolute, or relative to the working folder) for use with the *at
// calls. A symbolic link on the way is followed only when nobody but this process's user or
// root could have made it: when the folder holding it belongs to one of them and is writable
// by nobody else. Any other link is refused. With `create`, missing folders are made (mode
// 0700). Throws Error naming the path and the reason.
Fd OpenFolderSafely(const std::string& path, bool create);

// True when `st` describes a regular file that this process may rewrite without another user
// having a say: it belongs to this process's user and others may not write it.
bool IsOwnPrivateFile(const struct stat& st);

// The names of `path` between its slashes, in order, without empty ones and ".".
std::deque<std::string> PathParts(const std::string& path);

// The folder part and the last part of `path` ("a/b" gives "a" and "b"; "b" gives "." and "b").
std::string FolderOf(const std::string& path);
std::string LeafOf(const std::string& path);

}  // namespace vt::base
