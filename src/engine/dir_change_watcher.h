// The watcher of a volume: reads the changes below the volume's root from a change source and
// passes each one, with full paths, to its handler (the volume object's OnDirChange). A thread of
// its own reads the source as fast as changes come and queues what it read, so that the kernel's
// queue never fills while the handler is busy; the watcher thread applies the queue in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/dispatcher.h"
#include "base/sync.h"
#include "base/text.h"
#include "base/thread.h"
#include "platform/watch/change_source.h"

namespace vt::engine {

// What the handler is told.
enum DirChangeAction : uint8_t {
  kDirAdded = 0,
  kDirRemoved = 1,
  kDirModified = 2,
  kDirRenamed = 3,
  // Changes were lost (the kernel's queue or ours overflowed): the index must be read again.
  kDirLost = 4,
  // The changes of one read have all been passed on; paths are empty.
  kDirReadEnd = 5,
  // An entry of the folder `path` changed under a name that no path can give: the folder's
  // entries must be read again.
  kDirFolderChanged = 6,
};

// How many bytes of read but unapplied changes the watcher keeps before it counts the rest lost.
inline constexpr size_t kDefaultQueueLimit = size_t(64) << 20;

// File names, folder names and last writes.
inline constexpr uint32_t kDefaultNotifyFilter = 0x43;

// One change of a read, as the handler is told it.
struct TDirChange {
  uint8_t action;
  base::String path, new_path;
};

class TDirChangeWatcher : public base::TThread {
 public:
  using Handler = std::function<void(TDirChangeWatcher* sender, uint8_t action,
                                     const base::String& path, const base::String& new_path)>;
  // Shown a read's changes before they are passed on one by one.
  using LookAhead = std::function<void(const std::vector<TDirChange>& changes)>;

  // Created suspended. The source for the root is opened by the thread itself.
  explicit TDirChangeWatcher(watch::SourceFactory factory = watch::OpenChangeSource,
                             base::Dispatcher& dispatcher = base::Dispatcher::Main());
  // Stops and joins a running watcher.
  ~TDirChangeWatcher() override;

  // Stores the root with a trailing delimiter, whether to watch the whole tree, and the notify
  // filter. Call before the thread starts.
  void SetWatch(base::StringView root, bool subtree, uint32_t filter);
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Call before the thread starts.
  void SetLookAhead(LookAhead look_ahead) { look_ahead_ = std::move(look_ahead); }
  const base::String& Root() const { return root_; }

  // The most bytes of unapplied reads to keep (kDefaultQueueLimit). Call before the thread starts.
  void SetQueueLimit(size_t bytes) { queue_limit_ = bytes; }

  // Waits until the source is open and the first read has begun, or the thread has ended.
  // True when it is watching.
  bool WaitUntilWatching(uint32_t timeout_ms);
  // True when every read so far has been passed on: the changes have stopped for now.
  bool CaughtUp();
  // How many folders below the root the source could not follow (see ChangeSource).
  size_t UnwatchedFolders();

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void Call(uint8_t action, const base::String& path, const base::String& new_path);
  // Appends one read's entries to `changes`, in their order. Entries whose offsets or lengths
  // leave the buffer end the walk.
  void Parse(std::span<const uint8_t> buffer, std::vector<TDirChange>& changes);
  // The reading thread: queues each read of the source until it fails or the watcher ends.
  void ReadLoop();
  // Queues a read; an empty one stands for lost changes, as does a read that finds the queue
  // full (then dropped).
  void Queue(std::vector<uint8_t> read);
  // The next queued read; false once the reading thread has ended and the queue is empty, or
  // the watcher is terminated.
  bool Next(std::vector<uint8_t>& read);
  // The next queued read without waiting; false when there is none, or it stands for lost
  // changes.
  bool NextQueued(std::vector<uint8_t>& read);

  watch::SourceFactory factory_;
  Handler handler_;
  LookAhead look_ahead_;
  base::String root_;
  bool subtree_ = true;
  uint32_t filter_ = kDefaultNotifyFilter;

  std::mutex source_m_;  // guards source_ against a Terminate from another thread
  std::unique_ptr<watch::ChangeSource> source_;
  base::Event ready_;
  bool watching_ = false;  // set before ready_

  size_t queue_limit_ = kDefaultQueueLimit;
  std::mutex queue_m_;
  std::condition_variable queue_cv_;
  std::deque<std::vector<uint8_t>> queue_;  // an empty read stands for lost changes
  size_t queued_bytes_ = 0;
  bool reader_done_ = false;
};

}  // namespace vt::engine
