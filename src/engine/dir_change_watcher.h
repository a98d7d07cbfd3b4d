// The watcher thread of a volume: reads the changes below the volume's root from a change source
// and passes each one, with full paths, to its handler (the volume object's OnDirChange).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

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
};

// File names, folder names and last writes.
inline constexpr uint32_t kDefaultNotifyFilter = 0x43;

class TDirChangeWatcher : public base::TThread {
 public:
  using Handler = std::function<void(TDirChangeWatcher* sender, uint8_t action,
                                     const base::String& path, const base::String& new_path)>;

  // Created suspended. The source for the root is opened by the thread itself.
  explicit TDirChangeWatcher(watch::SourceFactory factory = watch::OpenChangeSource,
                             base::Dispatcher& dispatcher = base::Dispatcher::Main());
  // Stops and joins a running watcher.
  ~TDirChangeWatcher() override;

  // Stores the root with a trailing delimiter, whether to watch the whole tree, and the notify
  // filter. Call before the thread starts.
  void SetWatch(base::StringView root, bool subtree, uint32_t filter);
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  const base::String& Root() const { return root_; }

  // Walks one read's entries and passes them on. Entries whose offsets or lengths leave the
  // buffer end the walk.
  void ParseChanges(std::span<const uint8_t> buffer);

  // Waits until the source is open and the first read has begun, or the thread has ended.
  // True when it is watching.
  bool WaitUntilWatching(uint32_t timeout_ms);

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void Call(uint8_t action, const base::String& path, const base::String& new_path);

  watch::SourceFactory factory_;
  Handler handler_;
  base::String root_;
  bool subtree_ = true;
  uint32_t filter_ = kDefaultNotifyFilter;

  std::mutex source_m_;  // guards source_ against a Terminate from another thread
  std::unique_ptr<watch::ChangeSource> source_;
  base::Event ready_;
  bool watching_ = false;  // set before ready_
};

}  // namespace vt::engine
