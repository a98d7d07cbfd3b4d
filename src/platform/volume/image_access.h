// Disk images named by a user who started the program as root: root reads only what that user
// may read, so naming a device or another user's file does not let them see into it.
#pragma once

#include <sys/types.h>

#include <string>

namespace vt::volume {

// Opens `path` read-only with the ids and groups of the account `uid`, in a child process that
// hands the descriptor back, so the user's own rights decide, on every folder of the path too.
// The descriptor (close-on-exec), or -1 when that user may not open it.
int OpenReadOnlyAs(uid_t uid, const std::string& path);

}  // namespace vt::volume
