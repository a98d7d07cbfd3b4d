// Whose environment a process has. The program runs as root, started by a user through pkexec
// or sudo; such a process still carries variables of that user, which must not steer root.
#pragma once

#include <sys/types.h>

#include <optional>

namespace vt::base {

// For a process running as root: the user who started it, from PKEXEC_UID, else SUDO_UID
// (decimal digits naming an account other than root). None otherwise.
std::optional<uid_t> InvokingUser();

// True when the environment is this process's own: it does not run with ids other than its
// real user's, and it is not root started by another user through pkexec or sudo. Variables
// that choose where the program writes or which servers it talks to count only then.
bool EnvironmentIsOwn();

}  // namespace vt::base
