/*
 * Keeps strings with their object pointers in one vector and offers indexed access, searching,
 * sorting, name lookup and file transfer over it. Text searches, name lookup and Sort compare
 * through Cmp, so the case flag governs them together; after changing it, sort again before
 * calling Find. Text and SetText convert between items and lines, and the file methods build on
 * them.
 */
#include "base/string_list.h"

#include <algorithm>

#include "base/error.h"
#include "base/file_io.h"
#include "base/stream.h"
#include "base/text_file.h"

namespace vt::base {

int StringList::Cmp(StringView a, StringView b) const {
  if (!case_sensitive_) return CompareText(a, b);
  // Orders by UTF-16 code unit, so "Z" sorts before "a" when case counts.
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

// Accepts 0 to limit - 1. Insert passes Count() + 1 as the limit, so that an index equal to
// Count() appends.
void StringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

const String& StringList::operator[](int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].text;
}

void StringList::Put(int index, StringView s) {
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)].text = String(s);
}

void* StringList::Objects(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].object;
}

void StringList::PutObject(int index, void* object) {
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)].object = object;
}

int StringList::Add(StringView s, void* object) {
  items_.push_back({String(s), object});
  return Count() - 1;
}

void StringList::Insert(int index, StringView s, void* object) {
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, Item{String(s), object});
}

void StringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

int StringList::IndexOf(StringView s) const {
  for (int i = 0; i < Count(); ++i)
    if (Cmp(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  return -1;
}

int StringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].object == object) return i;
  return -1;
}

// Narrows to the first item not less than `s`, so among duplicates it gives the lowest index. In
// a, c, c a search for "c" gives true and 1; "b" gives false and 1, its insertion point.
bool StringList::Find(StringView s, int& index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (Cmp(items_[static_cast<size_t>(mid)].text, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < Count() && Cmp(items_[static_cast<size_t>(lo)].text, s) == 0;
}

void StringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Cmp(a.text, b.text) < 0; });
}

void StringList::CustomSort(const Compare& compare) {
  // The comparison sees the list by index, so sort a permutation and apply it afterwards.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The list stays unchanged while `compare` runs, so the indexes it receives keep their meaning,
  // and a comparison that throws leaves the items as they were.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // An order of 2, 0, 1 puts old item 2 first. Each index occurs once, so no item is moved from
  // twice.
  for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
  items_ = std::move(sorted);
}

String StringList::Text() const {
  String out;
  // An item that itself contains a line break comes back from SetText as several items.
  for (const Item& item : items_) out += item.text + u"\r\n";
  return out;
}

void StringList::SetText(StringView text) {
  items_.clear();
  for (String& line : SplitLines(text)) items_.push_back({std::move(line), nullptr});
}

String StringList::Names(int index) const {
  const String& s = (*this)[index];
  size_t eq = s.find(u'=');
  return eq == String::npos ? String() : s.substr(0, eq);
}

String StringList::ValueFromIndex(int index) const {
  const String& s = (*this)[index];
  size_t eq = s.find(u'=');
  // Splits at the first '=', so "a=b=c" has the name "a" and the value "b=c".
  return eq == String::npos ? String() : s.substr(eq + 1);
}

int StringList::IndexOfName(StringView name) const {
  for (int i = 0; i < Count(); ++i) {
    const String& s = items_[static_cast<size_t>(i)].text;
    size_t eq = s.find(u'=');
    // Items without '=' are skipped, so an empty name matches "=x" but not "x".
    if (eq != String::npos && Cmp(StringView(s).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

String StringList::Values(StringView name) const {
  int i = IndexOfName(name);
  // An empty result can also mean an item such as "name=" with nothing after the sign; IndexOfName
  // tells the two apart.
  return i < 0 ? String() : ValueFromIndex(i);
}

void StringList::LoadFromFile(const String& file_name) {
  // Reading and decoding finish before SetText clears the list, so a failed read keeps the old
  // items.
  SetText(DecodeText(ReadWholeFile(file_name)).text);
}

void StringList::SaveToFile(const String& file_name) const {
  FileStream file(file_name, FileMode::Create);
  file.WriteBuffer(EncodeText(Text(), TextEncoding::Utf8));
}

}  // namespace vt::base
