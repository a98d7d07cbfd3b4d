// The change source on inotify: one watch per folder of the tree, added as folders appear.
// inotify reports a rename as two events tied by a cookie; they become one rename here, and a
// move into or out of the tree becomes an addition or a removal, as on Windows. A folder that
// appears gets its watch, and what is already inside it is reported as added.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/watch/change_queue.h"
#include "platform/watch/change_source.h"
#include "platform/watch/waker.h"

namespace vt::watch {

class InotifySource : public ChangeSource {
 public:
  // Null when inotify or the root's watch cannot be had.
  static std::unique_ptr<InotifySource> Open(const std::string& root, bool subtree,
                                             uint32_t filter);
  ~InotifySource() override;

  ReadResult Read(std::span<uint8_t> buffer) override;
  void Wake() override;
  void Stop() override;
  size_t UnwatchedFolders() const override;

 private:
  struct Event {
    int wd;
    uint32_t mask;
    uint32_t cookie;
    std::string name;
  };

  InotifySource(std::string root, bool subtree, uint32_t filter, int fd);
  // Watches `rel` (and, with the subtree, every folder below it). With `report`, what is found
  // inside is queued as added.
  void WatchTree(const std::string& rel, bool report);
  // Drops the watches of the folder `removed` and of every folder below it.
  void Unwatch(const std::string& removed);
  // Records that watch `wd` is on folder `rel`, or forgets the watch, in dirs_ and folders_ both.
  void SetFolder(int wd, const std::string& rel);
  void ForgetFolder(int wd);
  // On a volume whose names compare without case, a FUSE driver gives a folder reached under
  // another spelling an inode of its own, and the kernel reports what changes through it there
  // alone. So the folder `rel` is also watched under the spellings people and this program type
  // most (all lower case, all upper case, each name capitalised); its changes are reported under
  // `rel`. Any other spelling stays unseen: the kernel tells nothing of it.
  void WatchSpellings(const std::string& rel, size_t allowance);
  // Watches the folder reached as `spelled` as `rel`, unless its inode is watched already or the
  // process's share of watches is taken.
  void WatchSpelling(const std::string& spelled, const std::string& rel, size_t allowance);
  // The watched folder that `rel` names: on a volume whose names compare without case, a change
  // typed in another spelling (`mv empty Bar` for Empty) names it in that spelling, which FAT's
  // rule finds among the folder's watched siblings. `rel` itself when none is watched.
  std::string WatchedAs(const std::string& rel) const;
  // Whether one more watch stays within the process's share of the user's watches.
  bool MayWatch(size_t allowance) const;
  // Brings the process's count of held watches up to date with this source's.
  void Recount();
  // A folder below the root that has no watch, and forgetting one with what lies below it.
  void NoteUnwatched(const std::string& rel);
  void ForgetUnwatched(const std::string& rel);
  // Reads what the kernel has queued; waits a moment more when a rename's second half is
  // missing. False when nothing could be read.
  bool ReadEvents(std::vector<Event>& events);
  bool ReadOnce(std::vector<Event>& events, int timeout_ms);
  void Translate(std::vector<Event>& events);
  void Moved(const std::string& from, const std::string& to, bool dir);
  void Report(uint32_t action, const std::string& rel, bool dir);
  std::string Rel(int wd, const std::string& name) const;
  std::string Abs(const std::string& rel) const;
  uint32_t Mask() const;

  std::string root_;
  const bool subtree_;
  const uint32_t filter_;
  const int fd_;
  Waker waker_;
  dev_t device_ = 0;
  int root_wd_ = -1;
  bool broken_ = false;
  std::unordered_map<int, std::string> dirs_;  // watch -> folder relative to the root
  // The same pairs by folder, in order, so that a folder's descendants lie in one range.
  std::multimap<std::string, int> folders_;
  // Entries reported as added while a new folder was listed: a creation event that follows for
  // the same name is the same entry.
  std::set<std::string> listed_;
  ChangeQueue queue_;
  size_t counted_ = 0;  // watches counted into the process's share (watch_budget.h)
  std::set<std::string> unwatched_;
  std::atomic<size_t> unwatched_count_{0};  // unwatched_.size(), for other threads
};

}  // namespace vt::watch
