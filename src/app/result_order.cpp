#include "app/result_order.h"

#include <algorithm>

#include "app/result_rows.h"
#include "ui/direct/row_pools.h"

namespace vt::app {

namespace {

using engine::TFileInfo;

char16_t Fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// A shown text as a sort key: the characters in the record, maybe a delimiter after them, and
// eight of its folded units from `depth` on packed into two numbers, so that sorting compares
// numbers and reads each text once per eight units rather than once per comparison.
struct TextKey {
  uint64_t high;
  uint64_t low;
  const char16_t* chars;
  uint32_t size : 31;  // units in `chars`
  uint32_t delimiter : 1;
  int row;

  size_t Length() const { return size + delimiter; }
  // The folded unit at `i`, and 0, below every character of a name or path, past the end: a text
  // that ends sorts before those it begins.
  uint64_t At(size_t i) const {
    return i < size ? Fold(chars[i]) : i < Length() ? base::PathDelim : 0;
  }
  void Pack(size_t depth) {
    high = low = 0;
    for (size_t i = 0; i < 4; ++i) high = high << 16 | At(depth + i);
    for (size_t i = 4; i < 8; ++i) low = low << 16 | At(depth + i);
  }
  bool SameChunk(const TextKey& o) const { return high == o.high && low == o.low; }
  bool SameText(const TextKey& o) const {
    return chars == o.chars && size == o.size && delimiter == o.delimiter;
  }
};

constexpr size_t kChunk = 8;

// Rows sorted before lie in another order than their records: ask for the records and names
// ahead of the key being made.
void Prefetch(std::span<const TFileInfo* const> records, size_t i) {
  constexpr size_t kRecordsAhead = 32, kNamesAhead = 16;
  if (i + kRecordsAhead < records.size() && records[i + kRecordsAhead])
    __builtin_prefetch(records[i + kRecordsAhead]);
  if (i + kNamesAhead < records.size() && records[i + kNamesAhead])
    __builtin_prefetch(records[i + kNamesAhead]->Name.Data());
}

// Sorts keys packed at `depth` by their texts (as base::CompareText): by the packed units, then
// each run of equal ones by the units that follow.
template <bool ascending>
void SortTexts(TextKey* begin, TextKey* end, size_t depth) {
  std::sort(begin, end, [](const TextKey& a, const TextKey& b) {
    if (a.high != b.high) return ascending ? a.high < b.high : b.high < a.high;
    return ascending ? a.low < b.low : b.low < a.low;
  });
  for (TextKey* run = begin; run != end;) {
    TextKey* run_end = run + 1;
    bool more = run->Length() > depth + kChunk, shared = true;
    for (; run_end != end && run_end->SameChunk(*run); ++run_end) {
      more = more || run_end->Length() > depth + kChunk;
      shared = shared && run_end->SameText(*run);
    }
    // Texts that end within the chunk, or are one text, are equal.
    if (run_end - run > 1 && more && !shared) {
      for (TextKey* k = run; k != run_end; ++k) k->Pack(depth + kChunk);
      SortTexts<ascending>(run, run_end, depth + kChunk);
    }
    run = run_end;
  }
}

TextKey MakeTextKey(base::StringView text, bool delimiter, int row) {
  TextKey key{0, 0, text.data(), static_cast<uint32_t>(text.size()), delimiter ? 1u : 0u, row};
  key.Pack(0);
  return key;
}

struct NumberKey {
  uint64_t value;  // sizes offset so that unsigned order is signed order
  int row;
};

// A million keys are tens of megabytes: taken in huge pages, filling them faults far less.
template <class Key>
using Keys = std::vector<Key, direct::LargeArrayAllocator<Key>>;

template <class Key>
std::vector<int> Rows(const Keys<Key>& keys) {
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].row;
  return order;
}

template <class Key, class Compare>
std::vector<int> Ordered(Keys<Key>& keys, Compare less) {
  std::sort(keys.begin(), keys.end(), less);
  return Rows(keys);
}

std::vector<int> ByText(std::span<const TFileInfo* const> records, int column, bool ascending) {
  Keys<TextKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    Prefetch(records, i);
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
    SortTexts<true>(keys.data(), keys.data() + keys.size(), 0);
  else
    SortTexts<false>(keys.data(), keys.data() + keys.size(), 0);
  return Rows(keys);
}

std::vector<int> ByNumber(std::span<const TFileInfo* const> records, int column, bool ascending) {
  Keys<NumberKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    Prefetch(records, i);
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
  bool ascending = ClickSortsAscending(column, sort_state);
  if (column == 2 || column == 3) return ByNumber(records, column, ascending);
  return ByText(records, column, ascending);
}

}  // namespace vt::app
