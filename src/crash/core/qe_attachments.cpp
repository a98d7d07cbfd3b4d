/*
 * Keeps the list of files for a report and mirrors it as one text property in a parent settings
 * object. Add, Delete and Clear change the list under its lock and then call Changed, which
 * rewrites the whole property if a parent is set. The lock is recursive, so a caller may hold Lock
 * over several of these calls.
 */
#include "crash/core/qe_attachments.h"

#include "crash/core/module_paths.h"
#include "crash/core/qe_settings.h"
#include "crash/core/qel_strings.h"

namespace vt::crash {

int TIQEAttachments::ItemCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(items_.size());
}

// Copies the item out under the lock; out of range, `item` keeps its former value.
bool TIQEAttachments::GetItem(int index, AttachmentItem& item) const {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  item = items_[size_t(index)];
  return true;
}

void TIQEAttachments::Add(std::u16string_view source_file, std::u16string_view send_as_name,
                          std::u16string_view zip_name, std::u16string_view field_name) {
  if (source_file.empty()) return;
  AttachmentItem item{std::u16string(source_file), std::u16string(send_as_name),
                      std::u16string(zip_name), std::u16string(field_name)};
  // The field name builds on the send-as name, so this default comes first: "/data/app.tar.gz" is
  // sent as "app.tar.gz" with the field "app.tar".
  if (item.send_as_name.empty()) {
    const size_t slash = item.source_file.rfind(u'/');
    item.send_as_name =
        slash == std::u16string::npos ? item.source_file : item.source_file.substr(slash + 1);
  }
  if (item.field_name.empty()) item.field_name = StripExtension(item.send_as_name);
  std::lock_guard guard(lock_);
  items_.push_back(std::move(item));
  Changed();
}

bool TIQEAttachments::Delete(std::u16string_view source_file) {
  std::lock_guard guard(lock_);
  // Add accepts duplicates, so further items of the same source file stay in the list.
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (EqualsNoCaseW(it->source_file, source_file)) {
      items_.erase(it);
      Changed();
      return true;
    }
  }
  return false;
}

void TIQEAttachments::Clear() {
  std::lock_guard guard(lock_);
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

std::shared_ptr<TIQEAttachments> TIQEAttachments::Clone() const {
  std::lock_guard guard(lock_);
  // The copy has no parent, so filling it writes no settings.
  auto copy = CreateQEAttachments();
  for (const AttachmentItem& i : items_)
    copy->Add(i.source_file, i.send_as_name, i.zip_name, i.field_name);
  return copy;
}

void TIQEAttachments::ClearSettingsParent() {
  SetSettingsParent(nullptr);
}

// Writes nothing itself; the property follows at the next change. The pointer is not owned and has
// to be cleared before the settings object goes away.
void TIQEAttachments::SetSettingsParent(TIQESettings* settings) {
  std::lock_guard guard(lock_);
  settings_parent_ = settings;
}

// Runs under the list's lock.
void TIQEAttachments::Changed() {
  if (settings_parent_ == nullptr) return;
  std::u16string text;
  for (size_t i = 0; i < items_.size(); ++i) {
    const AttachmentItem& a = items_[i];
    if (i > 0) text += u'|';
    // "/a/log.txt" added without other names is written as "/a/log.txt>log.txt>>log".
    text += a.source_file + u'>' + a.send_as_name + u'>' + a.zip_name + u'>' + a.field_name;
  }
  settings_parent_->WriteTextProperty("AddAttachs", text);
}

std::shared_ptr<TIQEAttachments> CreateQEAttachments() {
  return std::make_shared<TIQEAttachments>();
}

}  // namespace vt::crash
