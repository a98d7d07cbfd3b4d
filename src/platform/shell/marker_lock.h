// A named marker that tells other programs this one is running: a lock file in the private
// runtime folder, share-locked and held open until the process ends. Nothing depends on
// whether the lock is granted; the single-instance test is the window registry's.
#pragma once

#include <string>

#include "base/fd.h"

namespace vt::shell {

// Opens (creating, mode 0600) a lock file at `path`: never through a link, and only when the
// file is this process's own regular file that others may not write. -1 (errno set) otherwise.
base::Fd OpenLockFile(const std::string& path);

// Opens (creating) "<name>.lock" and share-locks it for the rest of the process's life. False
// when the file cannot be opened; the lock's own result is not looked at.
bool HoldMarkerLock(const std::string& name);

}  // namespace vt::shell
