// The files that go with a report: source file, the name it is sent as, the zip it is packed
// into and the form-field name of an HTTP upload. Every operation holds the list's lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

class TIQESettings;

struct AttachmentItem {
  std::u16string source_file;
  std::u16string send_as_name;
  std::u16string zip_name;
  std::u16string field_name;
};

class TIQEAttachments {
 public:
  TIQEAttachments() = default;
  TIQEAttachments(const TIQEAttachments&) = delete;
  TIQEAttachments& operator=(const TIQEAttachments&) = delete;

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

  int ItemCount() const;
  // False out of range.
  bool GetItem(int index, AttachmentItem& item) const;
  // Appends a file; nothing for an empty source. The send-as name defaults to the source's file
  // name, the field name to the send-as name without its last extension.
  void Add(std::u16string_view source_file, std::u16string_view send_as_name = {},
           std::u16string_view zip_name = {}, std::u16string_view field_name = {});
  // Removes the first item of that source file, ignoring letter case; true when one went.
  bool Delete(std::u16string_view source_file);
  void Clear();
  // A new list without parent holding copies of every item.
  std::shared_ptr<TIQEAttachments> Clone() const;

  void ClearSettingsParent();
  void SetSettingsParent(TIQESettings* settings);

 private:
  void Changed();

  mutable std::recursive_mutex lock_;
  std::vector<AttachmentItem> items_;
  TIQESettings* settings_parent_ = nullptr;
};

std::shared_ptr<TIQEAttachments> CreateQEAttachments();

}  // namespace vt::crash
