#include "platform/watch/change_queue.h"

#include "base/text.h"
#include "platform/watch/notify_buffer.h"

namespace vt::watch {

NamedChange NameChange(uint32_t action, std::string_view rel) {
  NamedChange change{action, {}};
  while (!base::FromFileName(rel, change.name)) {
    size_t slash = rel.rfind('/');
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
    change.action = kFolderChanged;
  }
  return change;
}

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
  // So does one folder to read again for a run of changes in it.
  if ((action == kModified || action == kFolderChanged) && !units_.empty() &&
      units_.back().action == action && units_.back().name == name)
    return;
  Push({action, std::move(name), {}});
}

void ChangeQueue::AddRename(std::u16string old_name, std::u16string new_name) {
  Push({kRenamedOldName, std::move(old_name), std::move(new_name)});
}

void ChangeQueue::AddPath(uint32_t action, std::string_view rel) {
  NamedChange change = NameChange(action, rel);
  Add(change.action, std::move(change.name));
}

void ChangeQueue::AddRenamePaths(std::string_view old_rel, std::string_view new_rel) {
  NamedChange from = NameChange(kRenamedOldName, old_rel);
  NamedChange to = NameChange(kAdded, new_rel);
  if (from.action == kRenamedOldName && to.action == kAdded) {
    AddRename(std::move(from.name), std::move(to.name));
    return;
  }
  // Either half named by its folder: the other half alone, as a removal or an addition.
  Add(from.action == kRenamedOldName ? kRemoved : from.action, std::move(from.name));
  Add(to.action, std::move(to.name));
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
