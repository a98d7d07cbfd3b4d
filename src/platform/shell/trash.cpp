#include "platform/shell/trash.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vt::shell {

namespace {

// One `gio trash` takes at most this many paths and bytes of them, well inside the system's
// limit on a command line.
constexpr size_t kBatchPaths = 500;
constexpr size_t kBatchBytes = 64 * 1024;
// Trashing renames within a volume; a batch that takes longer than this has hung.
constexpr int kTrashWaitMs = 120 * 1000;

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs `gio trash` over `indices` of `paths` for `owner`, a batch at a time, and sets each
// result from whether the item is gone.
void TrashAs(const DesktopUser& owner, const std::vector<std::string>& paths,
             const std::vector<size_t>& indices, std::vector<TrashResult>& results) {
  for (size_t first = 0; first < indices.size();) {
    std::vector<std::string> batch;
    size_t bytes = 0, next = first;
    while (next < indices.size() && batch.size() < kBatchPaths &&
           (batch.empty() || bytes + paths[indices[next]].size() <= kBatchBytes)) {
      batch.push_back(paths[indices[next]]);
      bytes += batch.back().size() + 1;
      ++next;
    }
    // The exit status says only whether every item went; each item's own place says which.
    CurrentLauncher().Run(TrashCommand(owner, batch), kTrashWaitMs);
    for (size_t i = first; i < next; ++i)
      results[indices[i]] = Exists(paths[indices[i]]) ? TrashResult::Failed : TrashResult::Trashed;
    first = next;
  }
}

}  // namespace

SpawnCommand TrashCommand(const DesktopUser& owner, const std::vector<std::string>& paths) {
  std::vector<std::string> argv = {"gio", "trash", "--"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  SpawnCommand command = DesktopCommand(owner, std::move(argv));
  // The trash of local paths needs no desktop file-system daemon.
  command.env.push_back("GIO_USE_VFS=local");
  return command;
}

std::vector<TrashResult> MoveToTrash(const std::vector<std::string>& paths,
                                     const OwnerLookup& lookup) {
  std::vector<TrashResult> results(paths.size(), TrashResult::Failed);
  // Every item is moved by this process's own user into their own trash: what that user may
  // not move stays. Nothing runs as another user, and nothing as root.
  const uid_t mover = ::geteuid();
  std::vector<size_t> movable;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    struct stat st;
    if (path.empty() || path[0] != '/')
      results[i] = TrashResult::NotMounted;
    else if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0)
      results[i] = TrashResult::Missing;
    else if (mover == 0)
      results[i] = TrashResult::Refused;
    else
      movable.push_back(i);
  }
  if (movable.empty()) return results;
  std::optional<DesktopUser> user = lookup ? lookup(mover) : DesktopUserById(mover);
  if (!user) {
    for (size_t i : movable) results[i] = TrashResult::Refused;
    return results;
  }
  TrashAs(*user, paths, movable, results);
  return results;
}

}  // namespace vt::shell
