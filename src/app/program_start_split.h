// A start as root by a user (sudo, pkexec): no process that runs as root may connect to the
// display or load the toolkit, so the process splits before anything of the program starts.
// Its root side becomes the volume helper; the side that goes on to the window drops to the
// invoking user for good, with that user's groups, home and runtime folder.
#pragma once

#include "base/fd.h"

namespace vt::app {

// In a root process with an invoking user (base::InvokingUser): starts the installed helper,
// when no user can replace it, as a root child on a socket pair, drops this process to the
// user and returns the program's end of the pair (invalid when the helper was not started).
// Elsewhere (a user's start, root's own session) nothing changes and the descriptor is invalid. A
// process that cannot be split or dropped ends with status 1: it never goes on as root for a user.
base::Fd SplitRootStart();

}  // namespace vt::app
