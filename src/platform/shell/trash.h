// Moving files and folders to the desktop's trash (the freedesktop trash: "files/" and
// ".trashinfo" records in the home trash, or in the trash at the top of another volume).
//
// Every item goes to the trash of the user the program runs as, moved by GIO's trash
// (`gio trash`) as that user, so the user's own permissions decide (a read-only or sticky
// folder refuses) and what lands in the trash is theirs to restore or empty. Nothing runs as
// another user. Nothing is changed on an item before the move is tried: an item that cannot be
// trashed keeps its mode and contents. A process running as root moves nothing.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/spawn.h"

namespace vt::shell {

enum class TrashResult {
  Trashed,
  Missing,     // nothing exists at the path
  NotMounted,  // the path lies on a volume that is not mounted (it is not a host path)
  Refused,     // the program runs as root, or as no account
  Failed,      // the owner's trash did not take it
};

// `gio trash` of `paths` (absolute) as `owner`, with the local file system only.
SpawnCommand TrashCommand(const DesktopUser& owner, const std::vector<std::string>& paths);

// The account of the program's user: DesktopUserById, unless a test says otherwise.
using OwnerLookup = std::function<std::optional<DesktopUser>(uid_t)>;

// Moves each item to this process's user's trash; one result per path, in order. An item counts as
// trashed only when it is gone from its place once its owner's trash has run. `why`, when given,
// gets the system's reason for the first item the trash did not take ("Unable to find or create
// trash directory for ..."); empty when it gave none. A trash folder at a volume's top that the
// attempt made and left empty (`.Trash-<uid>`, where the volume refuses it) is removed again.
std::vector<TrashResult> MoveToTrash(const std::vector<std::string>& paths,
                                     const OwnerLookup& lookup = {}, std::string* why = nullptr);

}  // namespace vt::shell
