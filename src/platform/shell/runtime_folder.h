// The per-user private folder that holds the program's sockets and lock files. Only its owner
// may enter it (mode 0700), so no other user can take, replace or listen on a name in it.
#pragma once

#include <string>

namespace vt::shell {

// Puts the folder somewhere else (tests use a temporary folder); empty puts the default back.
void SetRuntimeRoot(const std::string& folder);

// The folder, created when missing: the one VT_RUNTIME_DIR names (so that programs started by
// tests keep to themselves) when the environment is the process's own (base::EnvironmentIsOwn:
// never for root started by a user), else "velltarvik-<euid>" in /run for root, else in the user's
// runtime folder (XDG_RUNTIME_DIR or /run/user/<uid>, when it is the user's own), else as
// ".cache/velltarvik-runtime" in the user's home, when the home is the user's own (never a
// guessable name in /tmp).
// Its parent is reached without following a link another user could have made, and the folder
// itself is never a link. Throws Error when it cannot be made, is not a folder, belongs to
// another user or is open to others.
std::string PrivateRuntimeFolder();

}  // namespace vt::shell
