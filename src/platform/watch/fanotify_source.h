// The change source on fanotify with a file-system mark: one mark sees every change of the whole
// file system, with the folder's file handle and the entry's name, and a rename arrives as one
// event with both names. Used where the watched folder is the root of its file system (a mounted
// volume) and the kernel can turn the handles back into paths; it needs CAP_SYS_ADMIN. It holds
// no descriptor of the volume between reads, so the volume can unmount while it is watched.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "base/fd.h"
#include "platform/watch/change_queue.h"
#include "platform/watch/change_source.h"
#include "platform/watch/waker.h"

namespace vt::watch {

// A mount as the kernel numbers it (mountinfo's first field) and the device of its file system.
struct MountRoot {
  uint64_t id = 0;
  dev_t device = 0;
};

// Opens the folder at `path`, following no link on the way, when it is the root of `mount`;
// invalid otherwise.
base::Fd OpenMountRoot(const std::string& path, const MountRoot& mount);

class FanotifySource : public ChangeSource {
 public:
  // Null when `root` is not the root of a mounted file system, or fanotify cannot watch it.
  static std::unique_ptr<FanotifySource> Open(const std::string& root, uint32_t filter);
  // Watches `mount`, reached at `root` as OpenMountRoot reaches it; null when the path does not
  // reach that mount's root now, or fanotify cannot watch it. Every read checks the same again.
  static std::unique_ptr<FanotifySource> OpenMount(const std::string& root, const MountRoot& mount,
                                                   uint32_t filter);
  ~FanotifySource() override;

  ReadResult Read(std::span<uint8_t> buffer) override;
  void Wake() override { waker_.Wake(); }
  void Stop() override { waker_.Stop(); }

 private:
  FanotifySource(std::string root, uint32_t filter, base::Fd fd, MountRoot mount);
  void ReadEvents();
  void Translate(int mount_fd, uint64_t mask, const void* old_info, const void* new_info);
  // The entry's path relative to the root; false when its folder is gone or lies outside.
  bool Resolve(int mount_fd, const void* info, std::string& rel) const;

  const std::string root_;
  const std::string prefix_;  // what paths below the root start with
  const uint32_t filter_;
  const base::Fd fd_;
  const MountRoot mount_;  // the watched mount, to know it is still the one at root_
  Waker waker_;
  ChangeQueue queue_;
};

// True when `root` is where a file system's own root is mounted (not a folder inside one, nor a
// bind mount of a subfolder).
bool IsFileSystemRoot(const std::string& root);

}  // namespace vt::watch
