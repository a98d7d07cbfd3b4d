#include "app/result_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>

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

// A row's record and its place in the list.
struct RowRecord {
  const TFileInfo* record;
  int row;
};

// The rows in about the order their records lie in memory: a counting sort by address, a few
// records to a bucket. After an earlier sort the rows' own order reads the records (and their
// texts) at random, each read a cache and page-table miss; this order streams them in.
Keys<RowRecord> InRecordOrder(std::span<const TFileInfo* const> records) {
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (const TFileInfo* r : records) {
    if (!r) continue;
    low = std::min(low, reinterpret_cast<uintptr_t>(r));
    high = std::max(high, reinterpret_cast<uintptr_t>(r));
  }
  if (low > high) low = high;
  constexpr size_t kBuckets = size_t{1} << 16;
  int shift = 0;
  while (((high - low) >> shift) >= kBuckets) ++shift;
  auto bucket = [&](const TFileInfo* r) {
    return r ? (reinterpret_cast<uintptr_t>(r) - low) >> shift : 0;
  };
  std::vector<uint32_t> start(kBuckets + 1);
  for (const TFileInfo* r : records) ++start[bucket(r) + 1];
  for (size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
  Keys<RowRecord> visit(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    visit[start[bucket(records[i])]++] = {records[i], static_cast<int>(i)};
  return visit;
}

// The text a row shows in text column 0, 1 or 4, and whether the row adds a delimiter to it.
TShownPath ShownText(const TFileInfo* r, int column) {
  if (!r) return {};
  if (column == 0) return {r->Name.View()};
  if (column == 1) return ShownPath(*r);
  return {ShownType(*r)};
}

// Whether two keys hold texts that sort as equal.
bool SameFolded(const TextKey& a, const TextKey& b) {
  size_t length = std::max(a.Length(), b.Length());
  for (size_t i = 0; i < length; ++i)
    if (a.At(i) != b.At(i)) return false;
  return true;
}

// The distinct texts of a column, each with a number: the same path in the rows of a folder's
// files, or the same extension in a million names, is one text.
class DistinctTexts {
 public:
  // The number of `text` shown with or without an added delimiter.
  uint32_t NumberOf(base::StringView text, bool delimiter) {
    if (texts_.size() * 2 >= slots_.size()) Grow();
    uint64_t hash = std::hash<base::StringView>()(text) * 2 + delimiter;
    for (size_t at = Home(hash);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = {hash, static_cast<uint32_t>(texts_.size()), true};
        texts_.push_back(MakeTextKey(text, delimiter, static_cast<int>(slot.number)));
        return slot.number;
      }
      if (slot.hash == hash && Holds(texts_[slot.number], text, delimiter)) return slot.number;
    }
  }
  // The texts, each key's row holding its number.
  std::vector<TextKey>& Texts() { return texts_; }

 private:
  struct Slot {
    uint64_t hash;
    uint32_t number;
    bool used;
  };

  static bool Holds(const TextKey& key, base::StringView text, bool delimiter) {
    return key.delimiter == delimiter && base::StringView(key.chars, key.size) == text;
  }
  size_t Home(uint64_t hash) const {
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    for (const Slot& s : old) {
      if (!s.used) continue;
      size_t at = Home(s.hash);
      while (slots_[at].used) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = s;
    }
  }

  std::vector<Slot> slots_;
  std::vector<TextKey> texts_;
};

// Sorts a column whose rows share few texts (paths, extensions): the distinct texts are sorted,
// then the rows are placed by their text's rank in one counting pass.
template <bool ascending>
std::vector<int> ByRank(const Keys<RowRecord>& visit, int column) {
  DistinctTexts distinct;
  std::vector<uint32_t> number(visit.size());
  TShownPath last{};
  uint32_t last_number = 0;
  bool any = false;
  for (const RowRecord& v : visit) {
    TShownPath shown = ShownText(v.record, column);
    // The files of a folder lie together and show one path.
    if (!any || shown.delimiter != last.delimiter || shown.text != last.text) {
      last_number = distinct.NumberOf(shown.text, shown.delimiter);
      last = shown;
      any = true;
    }
    number[v.row] = last_number;
  }
  std::vector<TextKey>& texts = distinct.Texts();
  SortTexts<ascending>(texts.data(), texts.data() + texts.size(), 0);
  std::vector<uint32_t> rank(texts.size());
  uint32_t ranks = 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k && !SameFolded(texts[k - 1], texts[k])) ++ranks;
    rank[texts[k].row] = ranks;
  }
  std::vector<uint32_t> start(ranks + 2);
  for (uint32_t n : number) ++start[rank[n] + 1];
  for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  std::vector<int> order(number.size());
  for (size_t row = 0; row < number.size(); ++row)
    order[start[rank[number[row]]]++] = static_cast<int>(row);
  return order;
}

// Below this many keys a comparison sort beats another counting pass.
constexpr size_t kRadixMin = 64;

// The first byte of the packed units (0 the most significant of `high`, 15 the least of `low`)
// in which the keys differ, or 16 when they hold the same units.
int FirstDifferingByte(const TextKey* begin, const TextKey* end) {
  uint64_t high = 0, low = 0;
  for (const TextKey* k = begin; k != end; ++k) {
    high |= k->high ^ begin->high;
    low |= k->low ^ begin->low;
  }
  if (high) return std::countl_zero(high) / 8;
  return low ? 8 + std::countl_zero(low) / 8 : 16;
}

// A key's bucket for byte `b`: the byte, or its complement when the order descends.
template <bool ascending>
unsigned Bucket(const TextKey& k, int b) {
  const uint64_t half = b < 8 ? k.high : k.low;
  const unsigned byte = static_cast<unsigned>(half >> (56 - 8 * (b & 7))) & 0xFF;
  return ascending ? byte : 255 - byte;
}

// Sorts keys packed at `depth` as SortTexts does, by counting and placing them in place on the
// first byte in which they differ, then each bucket alike: a million names are sorted without
// the comparisons, each a branch mispredicted as often as not, that a comparison sort spends.
template <bool ascending>
void RadixSortTexts(TextKey* begin, TextKey* end, size_t depth) {
  const size_t n = static_cast<size_t>(end - begin);
  if (n < kRadixMin) return SortTexts<ascending>(begin, end, depth);
  const int b = FirstDifferingByte(begin, end);
  if (b == 16) {
    // One run of equal packed units, which SortTexts would go on with.
    bool more = false, shared = true;
    for (const TextKey* k = begin; k != end; ++k) {
      more = more || k->Length() > depth + kChunk;
      shared = shared && k->SameText(*begin);
    }
    if (!more || shared) return;
    for (TextKey* k = begin; k != end; ++k) k->Pack(depth + kChunk);
    return RadixSortTexts<ascending>(begin, end, depth + kChunk);
  }
  std::array<size_t, 257> start{};
  for (const TextKey* k = begin; k != end; ++k) ++start[Bucket<ascending>(*k, b) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::array<size_t, 256> next;
  std::copy(start.begin(), start.end() - 1, next.begin());
  // Each key is carried along its cycle of places until one in its own bucket frees.
  for (unsigned d = 0; d < 256; ++d) {
    while (next[d] < start[d + 1]) {
      TextKey key = begin[next[d]];
      for (unsigned to = Bucket<ascending>(key, b); to != d; to = Bucket<ascending>(key, b))
        std::swap(key, begin[next[to]++]);
      begin[next[d]++] = key;
    }
  }
  for (unsigned d = 0; d < 256; ++d)
    if (start[d + 1] - start[d] > 1)
      RadixSortTexts<ascending>(begin + start[d], begin + start[d + 1], depth);
}

// Names are nearly all distinct: their keys are sorted, made in the rows' order.
std::vector<int> ByName(std::span<const TFileInfo* const> records, bool ascending) {
  Keys<TextKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    Prefetch(records, i);
    keys.push_back(MakeTextKey(ShownText(records[i], 0).text, false, static_cast<int>(i)));
  }
  TextKey* begin = keys.data();
  if (ascending)
    RadixSortTexts<true>(begin, begin + keys.size(), 0);
  else
    RadixSortTexts<false>(begin, begin + keys.size(), 0);
  return Rows(keys);
}

std::vector<int> ByText(std::span<const TFileInfo* const> records, int column, bool ascending) {
  if (column == 0) return ByName(records, ascending);
  Keys<RowRecord> visit = InRecordOrder(records);
  return ascending ? ByRank<true>(visit, column) : ByRank<false>(visit, column);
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
