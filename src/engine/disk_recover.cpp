// A volume object's way back: read again once what serves it has come back, and emptied once
// its device has gone.
#include "engine/disk_object.h"
#include "engine/volume_read.h"

namespace vt::engine {

void TDiskObject::RestartWatching() {
  // One restart at a time (a new mount, the helper back): each waits on the watcher it made.
  std::lock_guard<std::mutex> one(restart_m_);
  std::unique_ptr<TDirChangeWatcher> old;
  {
    std::lock_guard<std::mutex> hold(watch_m_);
    old = std::move(watcher_);
  }
  if (!old) return;
  // Joined outside the lock: the old watcher may be reading the volume again, which takes a
  // while, and others only ask which watcher there is.
  old.reset();
  StartWatching(factory_, queue_limit_);
  if (TDirChangeWatcher* watcher = Watcher()) watcher->WaitUntilWatching(base::kInfinite);
}

bool TDiskObject::NeedsReadingAgain() const {
  if (!opened_ || !scanner_ || Gone()) return false;
  if (!ReadComplete() || changed_.load(std::memory_order_relaxed)) return true;
  std::lock_guard<std::mutex> hold(watch_m_);
  return watcher_ && watcher_->Finished();
}

void TDiskObject::Recover() {
  if (!opened_ || !scanner_ || Gone()) return;
  bool watch_ended;
  {
    std::lock_guard<std::mutex> hold(watch_m_);
    watch_ended = watcher_ && watcher_->Finished();
  }
  // Changes made while nobody watched are unknown: the read that follows the new watch finds
  // them.
  if (watch_ended) RestartWatching();
  if (watch_ended || !ReadComplete() || changed_.load(std::memory_order_relaxed)) Rescan();
}

bool TDiskObject::CheckGone() {
  if (Gone() || !opened_) return Gone();
  if (DevicePresent(device_, offset_ + length_)) return false;
  GoAway();
  return true;
}

void TDiskObject::GoAway() {
  base::LockGuard guard(lock_);
  gone_.store(true, std::memory_order_relaxed);
  Replace(std::make_unique<RecordPool>(), std::make_unique<TextPool>());
  Items.clear();
  removed_.clear();
  unsure_.clear();
  filled_.clear();
  index_.Clear();
  index_valid_ = false;
  made_bytes_ = 0;
}

}  // namespace vt::engine
