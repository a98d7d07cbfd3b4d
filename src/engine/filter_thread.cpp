#include "engine/filter_thread.h"

#include <mutex>
#include <vector>

#include "engine/file_routines.h"
#include "engine/messages.h"
#include "engine/wildcard.h"

namespace vt::engine {

TFilterThread::TFilterThread(TDiskObject* volume, base::MessageReceiver* window,
                             base::Dispatcher& dispatcher)
    : TThread(dispatcher),
      dispatcher_(dispatcher),
      volume_(volume),
      window_(window),
      size_lookup_(GetFileSizeByFindFirst),
      result_(new TFileItems) {
  SetFreeOnTerminate(true);
}

TFilterThread::~TFilterThread() { delete result_; }

void TFilterThread::Execute() {
  if (volume_) {
    std::lock_guard guard(volume_->Mutex());
    FilterItems();
  }
  TFileItems* list = result_;
  if (!window_) return;  // nobody to take it; the destructor frees it
  // From here on the list is the window's, even when the message is dropped on its way.
  result_ = nullptr;
  dispatcher_.SendMessage(window_, kWorkerMessage, kFilterDone, reinterpret_cast<intptr_t>(list));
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
  std::vector<base::String> patterns(patterns_->Count());
  for (int i = 0; i < patterns_->Count(); ++i) FoldInto((*patterns_)[i], patterns[i]);
  // Records of a volume without a mount point carry its device name, not a host path: there is
  // no file to ask, so their sizes stay as the scan read them.
  bool can_look_up = !volume_->DrivePath.empty() && size_lookup_;
  base::String name, path;
  const TFileItems& items = volume_->Items;
  size_t count = items.size();
  for (size_t i = 0; i < count && !Terminated(); ++i) {
    TFileInfo* r = items[i];
    FoldInto(r->Name.View(), name);
    bool matched = false;
    for (const base::String& p : patterns) {
      if (MatchFolded(p, name)) {
        matched = true;
        break;
      }
    }
    if (!matched) continue;
    if (r->Size == 0 && !r->Directory && can_look_up && !LookUpSize(*r, path)) continue;
    result_->push_back(r);
  }
}

}  // namespace vt::engine
