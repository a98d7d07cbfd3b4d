#include "engine/size_lookup_thread.h"

#include <algorithm>
#include <mutex>

namespace vt::engine {

namespace {
// Lookups between two takings of the volume lock: short enough that a change never waits long
// behind them, long enough that the lock is not taken per file.
constexpr size_t kSlice = 256;
}  // namespace

TSizeLookupThread::TSizeLookupThread(TSizeAsks asks, SizeLookup lookup,
                                     base::Dispatcher& dispatcher)
    : TThread(dispatcher), asks_(std::move(asks)), lookup_(std::move(lookup)) {
  SetFreeOnTerminate(true);
}

void TSizeLookupThread::LookUpSizes() {
  if (!asks_.volume || !lookup_) return;
  std::vector<base::String> paths;
  std::vector<std::optional<int64_t>> answers;
  for (size_t from = 0; from < asks_.records.size() && !Terminated(); from += kSlice) {
    const size_t to = std::min(asks_.records.size(), from + kSlice);
    if (!PathsOf(from, to, paths)) return;
    answers.assign(paths.size(), std::nullopt);
    for (size_t i = 0; i < paths.size() && !Terminated(); ++i) {
      if (paths[i].empty()) continue;  // a change read its size meanwhile
      try {
        answers[i] = lookup_(paths[i]);
      } catch (...) {
        // No answer: the record keeps its size and is asked again by the next search.
      }
    }
    if (!Keep(from, answers)) return;
  }
}

bool TSizeLookupThread::PathsOf(size_t from, size_t to, std::vector<base::String>& paths) {
  std::lock_guard guard(asks_.volume->Mutex());
  if (asks_.volume->PoolsReplaced() != asks_.pools) return false;
  paths.assign(to - from, base::String());
  for (size_t i = from; i < to; ++i) {
    const TFileInfo& r = *asks_.records[i];
    if (r.SizeKnown) continue;
    paths[i - from].assign(r.Path.View());
    paths[i - from].append(r.Name.View());
  }
  return true;
}

bool TSizeLookupThread::Keep(size_t from, const std::vector<std::optional<int64_t>>& answers) {
  bool found = false;
  {
    std::lock_guard guard(asks_.volume->Mutex());
    if (asks_.volume->PoolsReplaced() != asks_.pools) return false;
    for (size_t i = 0; i < answers.size(); ++i) {
      TFileInfo& r = *asks_.records[from + i];
      // A change that reached the record after the question read its size later than we did.
      if (!answers[i] || r.SizeKnown) continue;
      r.Size = *answers[i];
      r.SizeKnown = true;
      found |= r.Size > 0;
    }
  }
  if (found) SayFound();
  return true;
}

void TSizeLookupThread::SayFound() {
  if (!on_found_ || found_queued_.exchange(true)) return;
  Queue([this] {
    found_queued_.store(false);
    on_found_();
  });
}

}  // namespace vt::engine
