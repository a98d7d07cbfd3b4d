#include "app/result_order.h"

#include <algorithm>

#include "app/result_rows.h"

namespace vt::app {

namespace {

using engine::TFileInfo;

char16_t Fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// A shown text as a sort key: the characters in the record, maybe a delimiter after them, and
// its first four folded units packed so that most comparisons read nothing else.
struct TextKey {
  uint64_t prefix;
  const char16_t* chars;
  uint32_t size;  // units in `chars`
  bool delimiter;
  int row;

  size_t Length() const { return size + (delimiter ? 1 : 0); }
  // The folded unit at `i` < Length().
  char16_t At(size_t i) const { return i < size ? Fold(chars[i]) : base::PathDelim; }
};

TextKey MakeTextKey(base::StringView text, bool delimiter, int row) {
  TextKey key{0, text.data(), static_cast<uint32_t>(text.size()), delimiter, row};
  // A missing unit packs as 0, below every character of a name or path: a text that ends
  // within the prefix sorts before those it begins.
  for (size_t i = 0; i < 4; ++i) key.prefix = key.prefix << 16 | (i < key.Length() ? key.At(i) : 0);
  return key;
}

// As base::CompareText on the shown texts.
int CompareKeys(const TextKey& a, const TextKey& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if (a.chars == b.chars && a.size == b.size && a.delimiter == b.delimiter) return 0;
  size_t la = a.Length(), lb = b.Length();
  size_t n = std::min<size_t>(a.size, b.size);
  for (size_t i = 4; i < n; ++i) {
    char16_t x = Fold(a.chars[i]), y = Fold(b.chars[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  for (size_t i = std::max<size_t>(n, 4); i < std::min(la, lb); ++i) {
    char16_t x = a.At(i), y = b.At(i);
    if (x != y) return x < y ? -1 : 1;
  }
  return la == lb ? 0 : la < lb ? -1 : 1;
}

struct NumberKey {
  uint64_t value;  // sizes offset so that unsigned order is signed order
  int row;
};

template <class Key, class Compare>
std::vector<int> Ordered(std::vector<Key>& keys, Compare less) {
  std::sort(keys.begin(), keys.end(), less);
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].row;
  return order;
}

std::vector<int> ByText(std::span<const TFileInfo* const> records, int column, bool ascending) {
  std::vector<TextKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const TFileInfo* r = records[i];
    int row = static_cast<int>(i);
    if (!r) {
      keys.push_back(MakeTextKey({}, false, row));
    } else if (column == 0) {
      keys.push_back(MakeTextKey(r->Name.View(), false, row));
    } else if (column == 1) {
      TShownPath path = ShownPath(*r);
      keys.push_back(MakeTextKey(path.text, path.delimiter, row));
    } else {
      keys.push_back(MakeTextKey(ShownType(*r), false, row));
    }
  }
  if (ascending)
    return Ordered(keys, [](const TextKey& a, const TextKey& b) { return CompareKeys(a, b) < 0; });
  return Ordered(keys, [](const TextKey& a, const TextKey& b) { return CompareKeys(b, a) < 0; });
}

std::vector<int> ByNumber(std::span<const TFileInfo* const> records, int column, bool ascending) {
  std::vector<NumberKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const TFileInfo* r = records[i];
    uint64_t value = 0;
    if (r && column == 2) value = static_cast<uint64_t>(r->Size) ^ (uint64_t{1} << 63);
    if (r && column == 3) value = r->Changed;
    keys.push_back({value, static_cast<int>(i)});
  }
  if (ascending)
    return Ordered(keys, [](const NumberKey& a, const NumberKey& b) { return a.value < b.value; });
  return Ordered(keys, [](const NumberKey& a, const NumberKey& b) { return b.value < a.value; });
}

}  // namespace

std::vector<int> SortOrder(std::span<const TFileInfo* const> records, int column, int sort_state,
                           bool sortable) {
  if (!sortable || column < 0 || column > 4) return {};
  // As ComparerFor: texts start ascending, numbers and types descending.
  bool text_column = column <= 1;
  bool ascending = sort_state == 1 ? text_column : !text_column;
  if (column == 2 || column == 3) return ByNumber(records, column, ascending);
  return ByText(records, column, ascending);
}

}  // namespace vt::app
