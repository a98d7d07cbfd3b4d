#include "engine/filter_thread.h"

#include <mutex>
#include <vector>

#include "engine/file_routines.h"
#include "engine/messages.h"
#include "engine/pattern_set.h"

namespace vt::engine {

namespace {
constexpr size_t kRecordsAhead = 32;
constexpr size_t kNamesAhead = 16;
}  // namespace

TFilterThread::TFilterThread(TDiskObject* volume, base::MessageReceiver* window,
                             base::Dispatcher& dispatcher)
    : TThread(dispatcher),
      volume_(volume),
      window_(window),
      size_lookup_(GetFileSizeByFindFirst),
      result_(new TFileItems) {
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

bool TFilterThread::LookUpSize(TFileInfo& record, base::String& path) {
  try {
    base::StringView dir = record.Path.View(), name = record.Name.View();
    path.assign(dir);
    path.append(name);
    record.Size = size_lookup_(path);
    return true;
  } catch (...) {
    return false;
  }
}

void TFilterThread::FilterItems() {
  if (!volume_ || !patterns_ || !result_) return;
  PatternSet patterns;
  for (int i = 0; i < patterns_->Count(); ++i) patterns.Add((*patterns_)[i]);
  // Records of a volume without a mount point carry its device name, not a host path: there is
  // no file to ask, so their sizes stay as the scan read them.
  bool can_look_up = !volume_->DrivePath.empty() && size_lookup_;
  base::String path;
  const TFileItems& items = volume_->Items;
  size_t count = items.size();
  for (size_t i = 0; i < count && !Terminated(); ++i) {
    // The walk is bound by memory, not by matching: ask for the records and names ahead.
    if (i + kRecordsAhead < count) __builtin_prefetch(items[i + kRecordsAhead]);
    if (i + kNamesAhead < count) __builtin_prefetch(items[i + kNamesAhead]->Name.Data());
    TFileInfo* r = items[i];
    // The patterns fold the name's characters as they compare them.
    if (!patterns.Match(r->Name.View())) continue;
    if (r->Size == 0 && !r->Directory && can_look_up && !LookUpSize(*r, path)) continue;
    result_->push_back(r);
  }
}

}  // namespace vt::engine
