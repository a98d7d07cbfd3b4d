// The ordered list of strings the system passes around: each item may carry an object
// pointer (not owned), the list joins to and splits from text, and items of the form
// "name=value" can be looked up by name. Comparisons ignore ASCII case unless told otherwise.
#pragma once

#include <functional>
#include <vector>

#include "base/text.h"

namespace vt::base {

class StringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // Indexes out of range throw Error.
  const String& operator[](int index) const;
  void Put(int index, StringView s);
  void* Objects(int index) const;
  void PutObject(int index, void* object);

  int Add(StringView s, void* object = nullptr);
  void Insert(int index, StringView s, void* object = nullptr);  // index may equal Count()
  void Delete(int index);
  void Clear() { items_.clear(); }

  // The first index of `s`, or -1.
  int IndexOf(StringView s) const;
  int IndexOfObject(const void* object) const;
  // Binary search of a list sorted with Sort(): true and the index when found, else false and
  // the index where `s` would be inserted.
  bool Find(StringView s, int& index) const;
  // Stable: equal items keep their order. Objects travel with their strings.
  void Sort();
  using Compare = std::function<int(const StringList& list, int a, int b)>;
  void CustomSort(const Compare& compare);

  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool on) { case_sensitive_ = on; }

  // Every item followed by CR LF.
  String Text() const;
  // Replaces the items with the lines of `text` (CR LF, LF or CR), objects cleared.
  void SetText(StringView text);

  // "name=value" items. An item without '=' has an empty name.
  String Names(int index) const;
  String ValueFromIndex(int index) const;
  int IndexOfName(StringView name) const;
  // The value of the first item named `name`; empty when there is none.
  String Values(StringView name) const;

  // The file is read as UTF-8 unless a byte-order mark says otherwise, and written as UTF-8
  // without one. Both throw Error.
  void LoadFromFile(const String& file_name);
  void SaveToFile(const String& file_name) const;

 private:
  struct Item {
    String text;
    void* object = nullptr;
  };
  int Cmp(StringView a, StringView b) const;
  void CheckIndex(int index, int limit) const;

  std::vector<Item> items_;
  bool case_sensitive_ = false;
};

}  // namespace vt::base
