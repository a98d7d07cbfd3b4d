#include "platform/watch/change_queue.h"

#include "platform/watch/notify_buffer.h"

namespace vt::watch {

size_t ChangeQueue::Cost(const Unit& u) {
  return sizeof(Unit) + 2 * (u.name.size() + u.new_name.size());
}

void ChangeQueue::Push(Unit u) {
  bytes_ += Cost(u);
  units_.push_back(std::move(u));
}

void ChangeQueue::Pop() {
  bytes_ -= Cost(units_.front());
  units_.pop_front();
}

void ChangeQueue::ReplaceWithOverflow() {
  units_.clear();
  bytes_ = 0;
  Push({0, {}, {}});
}

void ChangeQueue::Add(uint32_t action, std::u16string name) {
  // A file being written reports a change per write; one entry says as much as a run of them.
  if (action == kModified && !units_.empty() && units_.back().action == kModified &&
      units_.back().name == name)
    return;
  Push({action, std::move(name), {}});
}

void ChangeQueue::AddRename(std::u16string old_name, std::u16string new_name) {
  Push({kRenamedOldName, std::move(old_name), std::move(new_name)});
}

void ChangeQueue::AddOverflow() {
  if (!units_.empty() && units_.back().action == 0) return;
  Push({0, {}, {}});
}

ReadResult ChangeQueue::Fill(std::span<uint8_t> buffer) {
  NotifyWriter writer(buffer);
  while (!units_.empty()) {
    const Unit& u = units_.front();
    if (u.action == 0) {
      if (writer.Bytes() == 0) Pop();
      break;
    }
    bool rename = u.action == kRenamedOldName;
    size_t need = EntrySize(u.name.size()) + (rename ? EntrySize(u.new_name.size()) : 0);
    if (writer.Bytes() + need > buffer.size()) {
      if (writer.Bytes() == 0) Pop();  // can never fit: lost
      break;
    }
    writer.Add(u.action, u.name);
    if (rename) writer.Add(kRenamedNewName, u.new_name);
    Pop();
  }
  return {ReadResult::kData, writer.Bytes()};
}

}  // namespace vt::watch
