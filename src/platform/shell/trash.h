// Moving files and folders to the desktop's trash (the freedesktop trash: "files/" and
// ".trashinfo" records in the home trash, or in the trash at the top of another volume).
//
// An item goes to the trash of the user it belongs to, and is moved by that user: GIO's trash
// (`gio trash`) runs with the owner's ids and home, so the owner's permissions decide (a
// read-only folder refuses) and what lands in the trash belongs to the owner, who can restore
// or empty it. Nothing is changed on an item before the move is tried: an item that cannot be
// trashed keeps its mode and contents. Items that belong to root are never moved: the program
// starts nothing as root.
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
  Refused,     // the item belongs to root or to no account
  Failed,      // the owner's trash did not take it
};

// `gio trash` of `paths` (absolute) as `owner`, with the local file system only.
SpawnCommand TrashCommand(const DesktopUser& owner, const std::vector<std::string>& paths);

// The account an item's owner id stands for: DesktopUserById, unless a test says otherwise.
using OwnerLookup = std::function<std::optional<DesktopUser>(uid_t)>;

// Moves each item to its owner's trash (this process's own user's, when it does not run as root);
// one result per path, in order. An item counts as
// trashed only when it is gone from its place once its owner's trash has run.
std::vector<TrashResult> MoveToTrash(const std::vector<std::string>& paths,
                                     const OwnerLookup& lookup = {});

}  // namespace vt::shell
