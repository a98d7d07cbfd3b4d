#include "engine/filter_thread.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/file_routines.h"
#include "engine/messages.h"

namespace vt::engine {

namespace {
constexpr size_t kRecordsAhead = 32;
constexpr size_t kNamesAhead = 16;
}  // namespace

TFilterThread::TFilterThread(TDiskObject* volume, base::MessageReceiver* window,
                             base::Dispatcher& dispatcher)
    : TThread(dispatcher), volume_(volume), window_(window), result_(new TFileItems) {
  SetFreeOnTerminate(true);
}

TFilterThread::~TFilterThread() {
  delete result_;
}

void TFilterThread::Execute() {
  if (volume_) {
    std::lock_guard guard(volume_->Mutex());
    FilterItems();
  }
  TFileItems* list = result_;
  if (!window_) return;  // nobody to take it; the destructor frees it
  // From here on the list is the window's, even when the window forgets the message unread.
  result_ = nullptr;
  try {
    GetDispatcher().SendMessage(window_, kWorkerMessage, kFilterDone,
                                reinterpret_cast<intptr_t>(list));
  } catch (const base::DispatcherClosed&) {
    delete list;  // never delivered: nobody else will free it
  }
}

// Marks the record a matching name names; false when that cannot be told (a text of many
// records, or a record past the marks).
bool TFilterThread::Mark(uint32_t owner, std::vector<uint64_t>& matched, size_t& marked) {
  uint32_t bit = owner / RecordArena::kPlacesPerRecord;
  if (owner == Text::kManyOwners || bit / 64 >= matched.size()) return false;
  matched[bit / 64] |= uint64_t(1) << (bit % 64);
  ++marked;
  return true;
}

bool TFilterThread::SweepNames(const PatternSet& patterns, std::vector<uint64_t>& matched,
                               size_t& marked) {
  matched.assign((RecordArena::Places() / RecordArena::kPlacesPerRecord + 64) / 64, 0);
  // Parts beside suffixes are searched for on their own; the names are then swept for the
  // suffixes alone, which most names fail at their last two characters.
  const std::vector<base::String>* parts = patterns.PartsBesideSuffixes();
  if (parts && !SweepParts(*parts, matched, marked)) return false;
  if (parts && !patterns.HasSuffixes()) return true;
  bool sound = true;
  size_t seen = 0;
  // The texts lie one after another: read in order, the memory streams in ahead of the match.
  volume_->Texts().ForEachText([&](uint32_t owner, base::StringView name) {
    if (owner == Text::kNoOwner || !sound) return;
    if ((++seen & 0xFFFF) == 0 && Terminated()) sound = false;
    if (parts ? patterns.SurelyNoSuffix(name) || !patterns.MatchesASuffix(name)
              : patterns.SurelyNot(name) || !patterns.Match(name))
      return;
    sound = Mark(owner, matched, marked);
  });
  return sound && !Terminated();
}

// Parts are searched for through the stored texts as one run of characters, a slice at a time,
// rather than name by name: a place found is then told to lie within one text's characters (not
// across a text's end or in the numbers stored before it) and that text to be a name.
bool TFilterThread::SweepParts(const std::vector<base::String>& parts,
                               std::vector<uint64_t>& matched, size_t& marked) {
  constexpr size_t kSlice = 1 << 16;
  bool sound = true;
  std::vector<uint32_t> places;
  volume_->Texts().ForEachFilledRange([&](const void* data, size_t bytes) {
    const char16_t* units = static_cast<const char16_t*>(data);
    const size_t count = bytes / sizeof(char16_t);
    for (const base::String& part : parts) {
      TextWalk walk(data, bytes);
      for (size_t from = 0; sound && from < count; from += kSlice) {
        if (Terminated()) sound = false;
        // Places that begin in this slice; the part may run on into the next one.
        size_t to = std::min(count, from + kSlice + part.size() - 1);
        places.clear();
        FindFoldedParts(base::StringView(units + from, to - from), part, places);
        for (uint32_t place : places) {
          const char16_t* at = units + from + place;
          if (!walk.To(at)) break;
          base::StringView name = walk.Chars();
          if (at < name.data() || at + part.size() > name.data() + name.size()) continue;
          if (walk.Owner() != Text::kNoOwner && !Mark(walk.Owner(), matched, marked)) sound = false;
        }
      }
    }
  });
  return sound && !Terminated();
}

// Keeps the marked records in Items' order. A marked record is one in ten or so, in no order a
// branch could guess: every record is written at the end of a run, and the end moves on by its
// mark. Runs are short, so the stop flag is read often enough.
void TFilterThread::KeepMarked(const PatternSet& patterns, const std::vector<uint64_t>& matched) {
  constexpr size_t kRun = 512;
  TFileInfo* run[kRun];
  const TFileItems& items = volume_->Items;
  const size_t words = matched.size();
  for (size_t from = 0; from < items.size() && !Terminated(); from += kRun) {
    const size_t to = std::min(items.size(), from + kRun);
    size_t kept = 0;
    for (size_t i = from; i < to; ++i) {
      TFileInfo* r = items[i];
      const uint32_t bit = RecordArena::PlaceOf(r) / RecordArena::kPlacesPerRecord;
      if (bit / 64 >= words) {
        // A record made outside the record arena: its name is matched here.
        result_->insert(result_->end(), run, run + kept);
        kept = 0;
        if (patterns.Match(r->Name.View())) result_->push_back(r);
        continue;
      }
      run[kept] = r;
      kept += matched[bit / 64] >> (bit % 64) & 1;
    }
    result_->insert(result_->end(), run, run + kept);
  }
}

void TFilterThread::FilterItems() {
  if (!volume_ || !patterns_ || !result_) return;
  CollectMatches();
  if (ask_sizes_) NoteSizeAsks();
}

void TFilterThread::NoteSizeAsks() {
  // Records of a volume without a mount point carry its device name, not a host path: there is
  // no file to ask, so their sizes stay as the scan read them.
  if (volume_->DrivePath.empty() || Terminated()) return;
  const bool followed = volume_->Followed();
  asks_.volume = volume_;
  asks_.pools = volume_->PoolsReplaced();
  for (TFileInfo* r : *result_) {
    if (r->Directory || r->Size != 0 || (followed && r->SizeKnown)) continue;
    // Unfollowed, a file may have been written since it was last asked: its answer is taken
    // again, unless a change reads its size first.
    r->SizeKnown = false;
    asks_.records.push_back(r);
  }
}

void TFilterThread::CollectMatches() {
  PatternSet patterns;
  for (int i = 0; i < patterns_->Count(); ++i) patterns.Add((*patterns_)[i]);
  volume_->SettleChanges();
  const TFileItems& items = volume_->Items;
  size_t count = items.size();
  // A sweep of the names in the order they are stored marks the records they name (a text is
  // noted with the record it is the name of, and a renamed record's old name forgets it); a walk
  // of Items then keeps the marked ones, in Items' order, without reading any other record. A
  // record without a name is never marked, so patterns that match an empty name read every
  // record, as does a matching text that names several records.
  std::vector<uint64_t> matched;
  size_t marked = 0;
  if (!patterns.Match(base::StringView()) && SweepNames(patterns, matched, marked)) {
    // The result holds at most the marked records (and records listed twice): sized once, it is
    // never copied as it grows.
    result_->reserve(result_->size() + marked);
    return KeepMarked(patterns, matched);
  }
  if (Terminated()) return;
  for (size_t i = 0; i < count && !Terminated(); ++i) {
    // The walk is bound by memory, not by matching: ask for the records and names ahead.
    if (i + kRecordsAhead < count) __builtin_prefetch(items[i + kRecordsAhead]);
    if (i + kNamesAhead < count) __builtin_prefetch(items[i + kNamesAhead]->Name.Data());
    TFileInfo* r = items[i];
    // The patterns fold the name's characters as they compare them.
    if (patterns.Match(r->Name.View())) result_->push_back(r);
  }
}

}  // namespace vt::engine
