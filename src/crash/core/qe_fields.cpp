/*
 * Keeps an ordered list of pairs and passes its changes on to up to two parents. Most changing
 * calls hold a Guard, which opens the exception's update bracket, takes the recursive lock, and
 * undoes both in reverse. The guarded calls nest freely, so a lookup and the write that relies on
 * its index form one step. A real change ends in Changed, which writes the whole list back to the
 * settings and tells the exception; calls that alter nothing return before it.
 */
#include "crash/core/qe_fields.h"

#include <algorithm>

#include "crash/core/qe_settings.h"
#include "crash/core/qel_strings.h"

namespace vt::crash {

// Holds the list for one operation, with the exception's update bracket around it.
class TIQEFields::Guard {
 public:
  explicit Guard(TIQEFields& list) : list_(list) { list_.Lock(); }
  ~Guard() { list_.Unlock(); }

 private:
  TIQEFields& list_;
};

void TIQEFields::Lock() {
  // The bracket opens before the list's lock and closes after its release, so the outermost
  // EndUpdate runs without that lock. A nested Unlock closes only its own bracket while the outer
  // one is still open.
  FieldsExceptionParent* parent = exception_parent_;
  if (parent != nullptr) parent->BeginUpdate();
  lock_.lock();
}

void TIQEFields::Unlock() {
  FieldsExceptionParent* parent = exception_parent_;
  lock_.unlock();
  if (parent != nullptr) parent->EndUpdate();
}

int TIQEFields::ItemCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(pairs_.size());
}

std::u16string TIQEFields::Items(int index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(pairs_.size())) return {};
  return pairs_[size_t(index)].name;
}

void TIQEFields::SetItems(int index, std::u16string_view name) {
  Guard guard(*this);
  if (index < 0 || index >= static_cast<int>(pairs_.size())) return;
  if (pairs_[size_t(index)].name == name) return;
  const int holder = FindItem(name);
  // Finding the pair itself is allowed, so a rename from "User" to "USER" goes through.
  if (holder >= 0 && holder != index) return;  // names stay unique ignoring case
  pairs_[size_t(index)].name = std::u16string(name);
  Changed();
}

int TIQEFields::FindItem(std::u16string_view name) const {
  std::lock_guard guard(lock_);
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (EqualsNoCaseW(pairs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::u16string TIQEFields::ContentsAt(int index) const {
  std::lock_guard guard(lock_);
  return index >= 0 && size_t(index) < pairs_.size() ? pairs_[size_t(index)].content : std::u16string();
}

std::u16string TIQEFields::Contents(std::u16string_view name) const {
  std::lock_guard guard(lock_);
  const int i = FindItem(name);
  return i < 0 ? std::u16string() : pairs_[size_t(i)].content;
}

void TIQEFields::SetContents(std::u16string_view name, std::u16string_view content) {
  Guard guard(*this);
  if (!accept_data_) return;
  std::u16string trimmed = StrippedW(content);
  if (trimmed.empty()) {
    Delete(name);
    return;
  }
  const int i = FindItem(name);
  if (i < 0) {
    // With add index 2 and five pairs the new one goes to position 2; with a single pair it is cut
    // to 1, the end.
    const int at = add_index_ >= 1 ? std::min(add_index_, ItemCount()) : ItemCount();
    pairs_.insert(pairs_.begin() + at, Pair{std::u16string(name), std::move(trimmed)});
    Changed();
    return;
  }
  Pair& pair = pairs_[size_t(i)];
  if (pair.name == name && pair.content == trimmed) return;
  pair.name = std::u16string(name);
  pair.content = std::move(trimmed);
  Changed();
}

void TIQEFields::Insert(int index, std::u16string_view name, std::u16string_view content) {
  Guard guard(*this);
  std::u16string trimmed = StrippedW(content);
  if (trimmed.empty() || !accept_data_) return;
  index = std::clamp(index, 0, ItemCount());
  const int existing = FindItem(name);
  if (existing >= 0) {
    if (existing == index && pairs_[size_t(index)].content == trimmed) return;
    pairs_.erase(pairs_.begin() + existing);
    // Erasing an earlier pair shifts the target down: moving B to 3 in A B C D leaves A C D, index
    // becomes 2, and the result is A C B D.
    if (existing < index) --index;
  }
  pairs_.insert(pairs_.begin() + index, Pair{std::u16string(name), std::move(trimmed)});
  if (add_index_ >= 1 && add_index_ >= index) ++add_index_;
  Changed();
}

void TIQEFields::Delete(int index) {
  Guard guard(*this);
  if (index < 0 || index >= static_cast<int>(pairs_.size())) return;
  pairs_.erase(pairs_.begin() + index);
  if (add_index_ >= 1 && add_index_ > index) --add_index_;
  Changed();
}

void TIQEFields::Delete(std::u16string_view name) {
  Guard guard(*this);
  Delete(FindItem(name));
}

std::shared_ptr<TIQEFields> TIQEFields::Clone() {
  Guard guard(*this);
  auto copy = std::make_shared<TIQEFields>();
  // Needed before the copying, as SetContents drops everything until then. The copy's add index is
  // 0, so each pair is appended and the order holds.
  copy->AcceptData();
  for (const Pair& p : pairs_) copy->SetContents(p.name, p.content);
  return copy;
}

void TIQEFields::ClearSettingsParent() {
  std::lock_guard guard(lock_);
  settings_parent_ = nullptr;
}

void TIQEFields::ClearExceptionParent() {
  // A plain lock, because a Guard would open a bracket on the old parent and, finding the pointer
  // null at its end, never close it.
  std::lock_guard guard(lock_);
  exception_parent_ = nullptr;
}

void TIQEFields::SetAddIndex(int index) {
  std::lock_guard guard(lock_);
  add_index_ = index;
}

void TIQEFields::AcceptData() {
  std::lock_guard guard(lock_);
  accept_data_ = true;
}

void TIQEFields::SetSettingsParent(TIQESettings* settings) {
  std::lock_guard guard(lock_);
  settings_parent_ = settings;
}

void TIQEFields::SetExceptionParent(FieldsExceptionParent* exception) {
  std::lock_guard guard(lock_);
  exception_parent_ = exception;
}

// Runs under the list's lock.
void TIQEFields::Changed() {
  // Takes the property list's lock while the list's own is held, so code holding a property list's
  // lock must not call into a fields list.
  if (settings_parent_ != nullptr) {
    std::u16string text;
    for (size_t i = 0; i < pairs_.size(); ++i) {
      if (i > 0) text += u'|';
      text += pairs_[i].name + u'=' + pairs_[i].content;
    }
    settings_parent_->WriteTextProperty("AddFields", text);
  }
  if (FieldsExceptionParent* parent = exception_parent_) parent->ReportDataChanged();
}

}  // namespace vt::crash
