#include "platform/shell/trash.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/fd.h"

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

// The top of the volume that holds `path`: its highest folder on the same device.
std::string VolumeTop(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  std::string top = path;
  while (top.size() > 1) {
    const size_t slash = top.rfind('/');
    std::string parent = slash == 0 ? "/" : top.substr(0, slash);
    struct stat up;
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    top = std::move(parent);
  }
  return top;
}

// The trash folder that GIO makes for `uid` at the top of another volume than the home's.
std::string VolumeTrash(const std::string& top, uid_t uid) {
  return (top == "/" ? "" : top) + "/.Trash-" + std::to_string(uid);
}

// The system's reason from `gio trash`'s first error line ("gio: file:///a: Unable to ..."),
// without the program's name and the item's address.
std::string ReasonOf(const std::string& errors) {
  std::string line = errors.substr(0, errors.find('\n'));
  if (line.starts_with("gio: ")) line.erase(0, 5);
  if (line.starts_with("file://")) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) line.erase(0, colon + 2);
  }
  return line;
}

// What the program wrote to `fd` from its start.
std::string ReadBack(int fd) {
  std::string text(4096, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Runs `gio trash` over `indices` of `paths` for `owner`, a batch at a time, sets each result
// from whether the item is gone, and keeps the system's first reason for one that stayed in
// `why`. A volume's trash folder that an attempt made and left empty is taken away again.
void TrashAs(const DesktopUser& owner, const std::vector<std::string>& paths,
             const std::vector<size_t>& indices, std::vector<TrashResult>& results,
             std::string& why) {
  for (size_t first = 0; first < indices.size();) {
    std::vector<std::string> batch;
    size_t bytes = 0, next = first;
    while (next < indices.size() && batch.size() < kBatchPaths &&
           (batch.empty() || bytes + paths[indices[next]].size() <= kBatchBytes)) {
      batch.push_back(paths[indices[next]]);
      bytes += batch.back().size() + 1;
      ++next;
    }
    // Trash folders this batch may make at the tops of the items' volumes, and those already
    // there, which stay whatever happens.
    std::set<std::string> trashes;
    for (size_t i = first; i < next; ++i) {
      const std::string top = VolumeTop(paths[indices[i]]);
      if (!top.empty() && !Exists(VolumeTrash(top, owner.uid)))
        trashes.insert(VolumeTrash(top, owner.uid));
    }
    SpawnCommand command = TrashCommand(owner, batch);
    base::Fd errors(::memfd_create("gio trash errors", MFD_CLOEXEC));
    command.stderr_fd = errors.get();
    // The exit status says only whether every item went; each item's own place says which.
    CurrentLauncher().Run(command, kTrashWaitMs);
    bool stayed = false;
    for (size_t i = first; i < next; ++i) {
      const bool failed = Exists(paths[indices[i]]);
      results[indices[i]] = failed ? TrashResult::Failed : TrashResult::Trashed;
      stayed = stayed || failed;
    }
    if (stayed && why.empty() && errors.get() >= 0) why = ReasonOf(ReadBack(errors.get()));
    // Only an empty folder goes: rmdir leaves one that holds anything.
    for (const std::string& trash : trashes) ::rmdir(trash.c_str());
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
                                     const OwnerLookup& lookup, std::string* why) {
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
  std::string reason;
  TrashAs(*user, paths, movable, results, reason);
  if (why) *why = std::move(reason);
  return results;
}

}  // namespace vt::shell
