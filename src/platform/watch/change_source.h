// Directory-change sources: where a watcher learns what changed below a folder. A source hands
// out its changes one read at a time, packed as the entries a directory-change read returns on
// Windows (see notify_buffer.h), with names relative to the watched folder. Paired renames
// (actions 4 and 5) always arrive together in one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vt::watch {

// Entry actions, with their Windows values.
enum Action : uint32_t {
  kAdded = 1,
  kRemoved = 2,
  kModified = 3,
  kRenamedOldName = 4,
  kRenamedNewName = 5,
  // Not a Windows value: something in this folder changed under a name with no UTF-16 form (see
  // base::FromFileName). The name stands for nothing; the folder's entries must be read again.
  kFolderChanged = 6,
};

// What to report, with the Windows notify-filter bits.
enum Filter : uint32_t {
  kFileName = 0x01,
  kDirName = 0x02,
  kLastWrite = 0x40,
  // Not a Windows value: names on the volume compare without case (FAT). A driver may show a
  // folder as an entry of its own under each spelling it is reached by.
  kCaseless = 0x80000000,
};

struct ReadResult {
  enum Status {
    // `bytes` bytes of entries were written; 0 means changes were lost (the queue overflowed).
    kData,
    // Wake() was called; nothing was read.
    kWoken,
    // The source is stopped or broken; every later read fails too.
    kFailed,
  };
  Status status;
  size_t bytes = 0;
};

class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Blocks until changes, a wake-up, or the end. Only one thread reads.
  virtual ReadResult Read(std::span<uint8_t> buffer) = 0;
  // From any thread: the current or next Read returns kWoken.
  virtual void Wake() = 0;
  // From any thread: the current and every later Read returns kFailed.
  virtual void Stop() = 0;
  // From any thread: how many folders below the root are not followed, as the system refused
  // them a watch (its limit reached): their changes go unseen.
  virtual size_t UnwatchedFolders() const { return 0; }
};

using SourceFactory = std::function<std::unique_ptr<ChangeSource>(const std::string& root,
                                                                  bool subtree, uint32_t filter)>;

// The source for a host folder (UTF-8 path): fanotify with a file-system mark when the folder is
// the root of its file system and the kernel reports names there, else inotify with a watch per
// folder. Null when the folder cannot be watched.
std::unique_ptr<ChangeSource> OpenChangeSource(const std::string& root, bool subtree,
                                               uint32_t filter);

}  // namespace vt::watch
