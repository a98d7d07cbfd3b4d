// An ordered list of name/content pairs: report header fields and sections, the extra fields of
// the AddFields setting, remembered assistant input. Names are unique ignoring letter case and
// contents are never empty. Every operation holds the list's lock; Lock and Unlock nest, so a
// caller can make several operations one step.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

class TIQESettings;

// The exception object a fields list belongs to: Lock opens an update bracket on it, and every
// change tells it that its report data changed.
class FieldsExceptionParent {
 public:
  virtual ~FieldsExceptionParent() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ReportDataChanged() = 0;
};

class TIQEFields {
 public:
  TIQEFields() = default;
  TIQEFields(const TIQEFields&) = delete;
  TIQEFields& operator=(const TIQEFields&) = delete;

  void Lock();
  void Unlock();

  int ItemCount() const;
  // The name at `index`; empty out of range.
  std::u16string Items(int index) const;
  // Renames the pair at `index`. Out of range, or a name another pair holds in any letter case,
  // does nothing.
  void SetItems(int index, std::u16string_view name);
  // The first pair whose name equals `name` ignoring letter case, else -1.
  int FindItem(std::u16string_view name) const;
  std::u16string Contents(std::u16string_view name) const;
  // The content at `index`; empty out of range.
  std::u16string ContentsAt(int index) const;
  // Stores the trimmed content under `name`; an empty content deletes the pair. A new name goes
  // to the add index (1 or more), else to the end.
  void SetContents(std::u16string_view name, std::u16string_view content);
  void Add(std::u16string_view name, std::u16string_view content) { SetContents(name, content); }
  // Puts the pair at `index` (clamped to 0 .. count), moving a pair of that name that exists.
  void Insert(int index, std::u16string_view name, std::u16string_view content);
  void Delete(int index);
  void Delete(std::u16string_view name);
  // A new list accepting data, without parents, with the same pairs in the same order.
  std::shared_ptr<TIQEFields> Clone();

  void ClearSettingsParent();
  void ClearExceptionParent();
  void SetAddIndex(int index);
  // Until this is called, content writes and inserts are ignored.
  void AcceptData();

  // The owners attach themselves; the parents are weak and detach before they go.
  void SetSettingsParent(TIQESettings* settings);
  void SetExceptionParent(FieldsExceptionParent* exception);

 private:
  struct Pair {
    std::u16string name;
    std::u16string content;
  };
  class Guard;

  void Changed();

  mutable std::recursive_mutex lock_;
  std::vector<Pair> pairs_;
  int add_index_ = 0;
  bool accept_data_ = false;
  TIQESettings* settings_parent_ = nullptr;
  std::atomic<FieldsExceptionParent*> exception_parent_{nullptr};
};

}  // namespace vt::crash
