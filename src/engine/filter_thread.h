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

namespace vt::engine {

class TFilterThread : public base::TThread {
 public:
  // The size of the file at a host path, -1 when there is none; may throw.
  using SizeLookup = std::function<int64_t(base::StringView path)>;

  // Created suspended and freeing itself when done, with an empty result list. `volume` may be
  // null: the window then gets an empty list.
  TFilterThread(TDiskObject* volume, base::MessageReceiver* window,
                base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TFilterThread() override;

  // Not owned: the caller keeps the list alive until the result has arrived. Set before start.
  void SetPatterns(const base::StringList* patterns) { patterns_ = patterns; }
  // Asks `lookup` for the size of each matched file whose recorded size is 0 (set before start).
  // Without one, the default, a search reads sizes as the index holds them: the scan read them
  // and the change handler takes them as it learns of each change, so that a search asks the
  // file system nothing (a lookup per row made large result lists on mounted volumes slow).
  void SetSizeLookup(SizeLookup lookup) { size_lookup_ = std::move(lookup); }

  // One pass over the volume's Items into the result list; stops early once Terminated. The
  // caller holds the volume lock.
  void FilterItems();
  // The list collected so far (until it is handed to the window).
  const TFileItems* Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  // Fills in a zero size from the file system; false when the lookup failed.
  bool LookUpSize(TFileInfo& record, base::String& path);
  // Marks in `matched` (by record place) the owners of the volume's texts that match and counts
  // them in `marked`; false when the sweep cannot stand for the records (a matching text names
  // several) or was stopped.
  bool SweepNames(const PatternSet& patterns, std::vector<uint64_t>& matched, size_t& marked);
  bool SweepParts(const std::vector<base::String>& parts, std::vector<uint64_t>& matched,
                  size_t& marked);
  bool Mark(uint32_t owner, std::vector<uint64_t>& matched, size_t& marked);
  // Adds the records marked in `matched` to the result, in Items' order, without size lookups.
  void KeepMarked(const PatternSet& patterns, const std::vector<uint64_t>& matched);
  // Adds `r` to the result when its size can be had.
  void Take(TFileInfo* r, bool can_look_up, base::String& path);

  TDiskObject* volume_;
  base::MessageReceiver* window_;
  const base::StringList* patterns_ = nullptr;
  SizeLookup size_lookup_;
  TFileItems* result_;
};

}  // namespace vt::engine
