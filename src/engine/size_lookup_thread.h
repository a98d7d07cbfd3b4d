// The size lookup of a search: asks the file system for the sizes of the matched files the index
// holds as empty, after their rows were listed, and keeps the answers in the records.
//
// A file may have been written since the scan read it as empty, and the file system knows. One
// lookup after another is slow on a FUSE mount (ntfs-3g, fusefat), so they are asked here, on a
// thread of their own, after the filter pass has handed its rows to the window and without the
// volume lock: the rows show at once, and their sizes fill in as the answers come.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/text.h"
#include "base/thread.h"
#include "engine/disk_object.h"
#include "engine/file_info.h"

namespace vt::engine {

// The files of one volume whose sizes a search asks of the file system.
struct TSizeAsks {
  TDiskObject* volume = nullptr;
  // volume->PoolsReplaced() when the records were taken from Items.
  uint64_t pools = 0;
  TFileItems records;
};

class TSizeLookupThread : public base::TThread {
 public:
  // The size of the file at a host path, -1 when there is none; may throw (no answer).
  using SizeLookup = std::function<int64_t(base::StringView path)>;

  // Created suspended and freeing itself when done.
  TSizeLookupThread(TSizeAsks asks, SizeLookup lookup,
                    base::Dispatcher& dispatcher = base::Dispatcher::Main());

  // Run on the main thread after answers gave records a size; one call stands for every answer
  // kept before it runs. Set before start.
  void SetOnSizesFound(std::function<void()> handler) { on_found_ = std::move(handler); }

  // Asks for each record's size, a slice at a time, and keeps the answers; stops early once
  // Terminated, and when the volume's index was replaced meanwhile (its records may be freed).
  void LookUpSizes();

 protected:
  void Execute() override { LookUpSizes(); }

 private:
  // The slice's paths, under the volume lock; false when the index was replaced.
  bool PathsOf(size_t from, size_t to, std::vector<base::String>& paths);
  // Keeps the slice's answers, under the volume lock; false when the index was replaced.
  bool Keep(size_t from, const std::vector<std::optional<int64_t>>& answers);
  void SayFound();

  TSizeAsks asks_;
  SizeLookup lookup_;
  std::function<void()> on_found_;
  std::atomic<bool> found_queued_{false};
};

}  // namespace vt::engine
