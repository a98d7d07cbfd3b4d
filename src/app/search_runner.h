// The searches the main window runs: one filter thread per ticked volume, the matches brought to
// the main thread in slices, and the end of each search.
//
// Every search gets its own copy of the patterns, which its threads read and nobody changes,
// and a generation number that travels with each of its batches. Starting a search asks the
// threads of the earlier ones to stop and drops their batches, queued or still to come, so the
// list and the count hold the new search's matches only. Batches are taken from the threads at
// once and added to the list a slice at a time, so that a search of millions of matches never
// holds the main thread for long. Once a volume's rows are taken, the sizes of its files that the
// index holds as empty are asked of the file system on a thread of their own (see
// TSizeLookupThread), and the list is told as they come. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/dispatcher.h"
#include "base/string_list.h"
#include "engine/disk_object.h"
#include "engine/filter_thread.h"
#include "engine/size_lookup_thread.h"

namespace vt::app {

class TSearchRunner {
 public:
  struct Hooks {
    // A slice of the running search's matches, to be added to the list in one update.
    std::function<void(std::span<engine::TFileInfo* const> records)> rows;
    // The running search's threads have all ended and all its matches were handed to `rows`.
    std::function<void()> finished;
    // Sizes of the running search's rows were found since the last call: rows that show a size
    // read it again. May come before and after `finished`.
    std::function<void()> sizes;
  };

  explicit TSearchRunner(Hooks hooks, base::Dispatcher& dispatcher = base::Dispatcher::Main());
  // A turn of delivery has handed its slices to `rows`: what they added may be shown now.
  // Called before `finished`.
  std::function<void()> OnTurnEnd;
  // Stops the threads and waits until each has ended (draining the dispatcher meanwhile).
  ~TSearchRunner();
  TSearchRunner(const TSearchRunner&) = delete;
  TSearchRunner& operator=(const TSearchRunner&) = delete;

  // Starts a search of `volumes` for `patterns` and returns its generation. An empty volume
  // list finishes at once. The threads of volumes in `indexing` wait until VolumeIndexed says
  // their index is built, so that a search started early never sees a half-read volume.
  uint64_t Start(const base::StringList& patterns, const std::vector<engine::TDiskObject*>& volumes,
                 const std::vector<engine::TDiskObject*>& indexing = {});
  // The volume's index thread has ended: the filter threads held for it start.
  void VolumeIndexed(engine::TDiskObject* volume);
  uint64_t Generation() const { return generation_; }
  // Whether a batch of `generation` still belongs in the list.
  bool TakesBatch(uint64_t generation) const { return generation == generation_; }
  // Filter threads of any search that have not ended yet.
  size_t ThreadCount() const { return threads_.size(); }
  // Size lookups of any search that have not ended yet.
  size_t LookupCount() const { return lookups_.size(); }
  // What asks the file system for a size; GetFileSizeByFindFirst unless a test sets another.
  // None: the rows keep the sizes the index holds (as a measurement compares).
  void SetSizeLookup(engine::TSizeLookupThread::SizeLookup lookup) { lookup_ = std::move(lookup); }
  // Matches of the running search taken from its threads and not yet handed to `rows`.
  size_t PendingRows() const;
  bool Searching() const;

  // For closing: every filter thread is asked to stop, and the main thread's queue is run once
  // so that a thread waiting for it to take its batch is released. Nothing is delivered from
  // then on; batches still sent are freed.
  void StopAll();

  // The longest stretch one turn of delivery may hold the main thread.
  static constexpr int kSliceBudgetMs = 10;

 private:
  struct Search;
  struct Pending {
    uint64_t generation;
    std::shared_ptr<const engine::TFileItems> batch;
    size_t next = 0;
  };

  void Accept(uint64_t generation, engine::TFileItems* batch);
  void ThreadEnded(base::TThread* thread, Search* search);
  void AskSizes(engine::TSizeAsks asks);
  void StopLookups();
  void ScheduleDelivery();
  void Deliver();
  void FinishIfDone();
  Search* Current() const;

  Hooks hooks_;
  base::Dispatcher& dispatcher_;
  uint64_t generation_ = 0;
  bool stopped_ = false;
  bool delivery_scheduled_ = false;
  bool delivering_ = false;
  std::vector<std::unique_ptr<Search>> searches_;
  std::vector<engine::TFilterThread*> threads_;
  std::vector<engine::TSizeLookupThread*> lookups_;
  engine::TSizeLookupThread::SizeLookup lookup_;
  // Filter threads not started yet, and the volume each waits for.
  std::vector<std::pair<engine::TDiskObject*, engine::TFilterThread*>> held_;
  std::deque<Pending> pending_;
};

}  // namespace vt::app
