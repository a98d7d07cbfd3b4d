#include "app/search_runner.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/file_routines.h"
#include "engine/messages.h"

namespace vt::app {

// One search: the receiver of its threads' batches, with its generation and its patterns.
struct TSearchRunner::Search : base::MessageReceiver {
  Search(TSearchRunner* runner, uint64_t generation, const base::StringList& patterns)
      : runner(runner), generation(generation), patterns(patterns) {}

  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    if (msg == engine::kWorkerMessage && wparam == engine::kFilterDone)
      runner->Accept(generation, reinterpret_cast<engine::TFileItems*>(lparam));
    return 0;
  }

  TSearchRunner* runner;
  const uint64_t generation;
  const base::StringList patterns;
  int threads = 0;
};

TSearchRunner::TSearchRunner(Hooks hooks, base::Dispatcher& dispatcher)
    : hooks_(std::move(hooks)), dispatcher_(dispatcher), lookup_(engine::GetFileSizeByFindFirst) {}

TSearchRunner::~TSearchRunner() {
  StopAll();
  while (!threads_.empty() || !lookups_.empty()) {
    if (dispatcher_.ProcessMessages() == 0) dispatcher_.WaitForWork(10);
  }
  dispatcher_.ForgetCalls(this);
}

uint64_t TSearchRunner::Start(const base::StringList& patterns,
                              const std::vector<engine::TDiskObject*>& volumes,
                              const std::vector<engine::TDiskObject*>& indexing) {
  ++generation_;
  for (engine::TFilterThread* thread : threads_) thread->Terminate();
  StopLookups();
  // Held threads of earlier searches run now: asked to stop, they only report an empty list.
  for (auto& [volume, thread] : std::exchange(held_, {})) thread->Resume();
  pending_.clear();
  // Earlier searches whose threads have all ended take no more batches.
  std::erase_if(searches_, [](auto& s) { return s->threads == 0; });
  auto search = std::make_unique<Search>(this, generation_, patterns);
  Search* s = search.get();
  searches_.push_back(std::move(search));
  for (engine::TDiskObject* volume : volumes) {
    auto* thread = new engine::TFilterThread(volume, s, dispatcher_);
    thread->SetPatterns(&s->patterns);
    // A file the index holds as empty may have been written since: its size is asked of the
    // file system once the rows are taken, and kept in the record (-1 once the file is gone).
    thread->SetAskSizes(true);
    thread->SetOnTerminate([this, s](base::TThread* t) { ThreadEnded(t, s); });
    threads_.push_back(thread);
    ++s->threads;
    if (std::find(indexing.begin(), indexing.end(), volume) != indexing.end())
      held_.emplace_back(volume, thread);
    else
      thread->Resume();
  }
  if (volumes.empty()) ScheduleDelivery();  // finishes on the next turn, as a search would
  return generation_;
}

void TSearchRunner::VolumeIndexed(engine::TDiskObject* volume) {
  std::erase_if(held_, [volume](auto& held) {
    if (held.first != volume) return false;
    held.second->Resume();
    return true;
  });
}

size_t TSearchRunner::PendingRows() const {
  size_t rows = 0;
  for (const Pending& p : pending_)
    if (TakesBatch(p.generation)) rows += p.batch->size() - p.next;
  return rows;
}

bool TSearchRunner::Searching() const {
  Search* s = Current();
  return s && (s->threads > 0 || !pending_.empty() || delivery_scheduled_);
}

TSearchRunner::Search* TSearchRunner::Current() const {
  if (searches_.empty() || searches_.back()->generation != generation_) return nullptr;
  return searches_.back().get();
}

void TSearchRunner::StopAll() {
  stopped_ = true;
  pending_.clear();
  for (engine::TFilterThread* thread : threads_) thread->Terminate();
  StopLookups();
  for (auto& [volume, thread] : std::exchange(held_, {})) thread->Resume();
  // Sends already waiting are answered now; a batch taken from here on is freed unshown.
  dispatcher_.ProcessMessages();
}

void TSearchRunner::Accept(uint64_t generation, engine::TFileItems* batch) {
  std::shared_ptr<const engine::TFileItems> owned(batch);
  if (stopped_ || !TakesBatch(generation) || owned->empty()) return;
  pending_.push_back({generation, std::move(owned)});
  ScheduleDelivery();
}

void TSearchRunner::ThreadEnded(base::TThread* thread, Search* search) {
  threads_.erase(std::find(threads_.begin(), threads_.end(), thread));
  bool current = search == Current();
  // Its rows were taken as its pass ended (the thread waits for that): its sizes may be asked.
  if (current && !stopped_) AskSizes(static_cast<engine::TFilterThread*>(thread)->TakeSizeAsks());
  if (--search->threads > 0) return;
  // No thread of this search is left to send to it.
  if (!current) {
    std::erase_if(searches_, [search](auto& s) { return s.get() == search; });
    return;
  }
  FinishIfDone();
}

void TSearchRunner::AskSizes(engine::TSizeAsks asks) {
  if (asks.records.empty() || !lookup_) return;
  auto* thread = new engine::TSizeLookupThread(std::move(asks), lookup_, dispatcher_);
  const uint64_t generation = generation_;
  thread->SetOnSizesFound([this, generation] {
    if (!stopped_ && TakesBatch(generation) && hooks_.sizes) hooks_.sizes();
  });
  thread->SetOnTerminate(
      [this](base::TThread* t) { lookups_.erase(std::find(lookups_.begin(), lookups_.end(), t)); });
  lookups_.push_back(thread);
  thread->Resume();
}

void TSearchRunner::StopLookups() {
  for (engine::TSizeLookupThread* thread : lookups_) thread->Terminate();
}

void TSearchRunner::ScheduleDelivery() {
  if (delivery_scheduled_) return;
  delivery_scheduled_ = true;
  dispatcher_.Post([this] { Deliver(); }, this);
}

void TSearchRunner::Deliver() {
  delivery_scheduled_ = false;
  if (stopped_) return;
  if (delivering_) {  // reached again from inside the hook: go on in a later turn
    ScheduleDelivery();
    return;
  }
  delivering_ = true;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(kSliceBudgetMs);
  constexpr size_t kSlice = 4096;
  while (!pending_.empty() && Clock::now() < deadline) {
    // The hook may start a new search, which empties the queue: hold the batch here.
    std::shared_ptr<const engine::TFileItems> batch = pending_.front().batch;
    uint64_t generation = pending_.front().generation;
    size_t from = pending_.front().next;
    size_t n = std::min(kSlice, batch->size() - from);
    if ((pending_.front().next += n) == batch->size()) pending_.pop_front();
    if (TakesBatch(generation) && hooks_.rows) hooks_.rows({batch->data() + from, n});
  }
  delivering_ = false;
  if (OnTurnEnd) OnTurnEnd();
  if (!pending_.empty()) {
    ScheduleDelivery();
    return;
  }
  FinishIfDone();
}

void TSearchRunner::FinishIfDone() {
  Search* s = Current();
  if (!s || s->threads > 0 || !pending_.empty() || delivery_scheduled_ || delivering_ || stopped_)
    return;
  searches_.erase(
      std::find_if(searches_.begin(), searches_.end(), [s](auto& p) { return p.get() == s; }));
  if (hooks_.finished) hooks_.finished();
}

}  // namespace vt::app
