// The filter thread: walks one volume's Items under its lock and collects the records whose
// name matches one of the search patterns, then hands the list to the window and waits until
// the window has taken it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/dispatcher.h"
#include "base/string_list.h"
#include "base/thread.h"
#include "engine/disk_object.h"
#include "engine/file_info.h"
#include "engine/pattern_set.h"
#include "engine/size_lookup_thread.h"

namespace vt::engine {

class TFilterThread : public base::TThread {
 public:
  // Created suspended and freeing itself when done, with an empty result list. `volume` may be
  // null: the window then gets an empty list.
  TFilterThread(TDiskObject* volume, base::MessageReceiver* window,
                base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TFilterThread() override;

  // Not owned: the caller keeps the list alive until the result has arrived. Set before start.
  void SetPatterns(const base::StringList* patterns) { patterns_ = patterns; }
  // Notes, as the pass ends, the matched files whose sizes a TSizeLookupThread is to ask of the
  // file system (set before start): the files the index holds as empty, on a volume with a mount
  // point; on a followed volume only those whose size neither a change nor an earlier search has
  // read (SizeKnown), as the watcher reads a file's size again at every change of it. The pass
  // itself asks nothing. Without it, the default, nothing is noted.
  void SetAskSizes(bool ask) { ask_sizes_ = ask; }

  // One pass over the volume's Items into the result list; stops early once Terminated. The
  // caller holds the volume lock.
  void FilterItems();
  // The files noted by the pass (see SetAskSizes), for the caller to ask once the result is
  // listed.
  TSizeAsks TakeSizeAsks() { return std::move(asks_); }
  // The list collected so far (until it is handed to the window).
  const TFileItems* Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  // Every match of the patterns, in Items' order.
  void CollectMatches();
  void NoteSizeAsks();
  // Marks in `matched` (by record place) the owners of the volume's texts that match and counts
  // them in `marked`; false when the sweep cannot stand for the records (a matching text names
  // several) or was stopped.
  bool SweepNames(const PatternSet& patterns, std::vector<uint64_t>& matched, size_t& marked);
  bool SweepParts(const std::vector<base::String>& parts, std::vector<uint64_t>& matched,
                  size_t& marked);
  bool Mark(uint32_t owner, std::vector<uint64_t>& matched, size_t& marked);
  // Adds the records marked in `matched` to the result, in Items' order.
  void KeepMarked(const PatternSet& patterns, const std::vector<uint64_t>& matched);

  TDiskObject* volume_;
  base::MessageReceiver* window_;
  const base::StringList* patterns_ = nullptr;
  bool ask_sizes_ = false;
  TSizeAsks asks_;
  TFileItems* result_;
};

}  // namespace vt::engine
