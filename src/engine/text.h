// Record text: an immutable UTF-16 string that lives in its volume's text pool. A record holds
// a 32-bit handle per text (not a pointer), and a folder's path is shared by all the files in it,
// which keeps an index of millions of records small. A text is never freed while its volume
// lives, so a record read without the volume lock never sees freed characters, even when the
// change handler swaps the text. A pool's texts lie one after another in the order they were
// made, each with the record it names (if any), so a search reads a volume's names in one
// sequential sweep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text.h"

namespace vt::engine {

// The address range that every text pool of the process takes its blocks from: reserved once,
// so that a text is a 32-bit place in it (in code units). Blocks are given back when a pool is
// cleared, and taken again by the next pool that needs them.
class TextArena {
 public:
  // Where the range begins; null until the first block has been taken.
  static const char16_t* Base() { return base_; }
  // A block of at least `units` code units, its first 2 MiB pages backed by huge pages; throws
  // std::bad_alloc when the range is full. Thread-safe.
  static char16_t* Take(size_t& units);
  // Gives a block back (its memory to the kernel). Thread-safe.
  static void Give(char16_t* block, size_t units);

 private:
  static inline char16_t* base_ = nullptr;
};

class Text {
 public:
  Text() = default;

  base::StringView View() const {
    if (!at_) return {};
    const char16_t* p = TextArena::Base() + at_;
    if (!(p[0] & 0x8000)) return base::StringView(p + 1, p[0]);
    size_t length = (size_t(p[0] & 0x7FFF) << 16) | p[1];
    return base::StringView(p + 2, length);
  }
  base::String Str() const { return base::String(View()); }
  bool Empty() const { return at_ == 0; }
  size_t Size() const { return View().size(); }
  // Where the stored text begins (for prefetching).
  const void* Data() const { return at_ ? TextArena::Base() + at_ : nullptr; }

  // Owners noted with a stored text: none yet, or more than one record.
  static constexpr uint32_t kNoOwner = 0xFFFFFFFF;
  static constexpr uint32_t kManyOwners = 0xFFFFFFFE;
  // Notes that the record at place `owner` (below kManyOwners) is named by this text; a text
  // that names two records is marked as naming many. Under the volume lock.
  void NoteOwner(uint32_t owner) const;
  // Forgets that the record at place `owner` is named by this text (it was renamed). A text
  // noted as naming many stays so.
  void DropOwner(uint32_t owner) const;
  // True when both refer to the same stored text (shared paths).
  bool SameStorage(Text other) const { return at_ == other.at_; }

  friend bool operator==(Text a, Text b) { return a.View() == b.View(); }
  friend bool operator==(Text a, base::StringView b) { return a.View() == b; }

 private:
  friend class TextPool;
  explicit Text(uint32_t at) : at_(at) {}
  // The code unit in the arena where the text's length prefix stands (0: no text). The prefix is
  // one code unit below 0x8000, else two with the top bit set; the characters follow. The two
  // code units before it hold the owner (low half first).
  uint32_t at_ = 0;
};

// Walks the texts of one filled range (see TextPool::ForEachFilledRange) in the order they were
// made, to tell which text a place of the range lies in.
class TextWalk {
 public:
  TextWalk(const void* data, size_t bytes)
      : at_(static_cast<const char16_t*>(data)), end_(at_ + bytes / sizeof(char16_t)) {
    Read();
  }
  // Moves on to the text that `place` lies in or before (never back); false when the range holds
  // no text there.
  bool To(const char16_t* place) {
    while (chars_.data() && place >= chars_.data() + chars_.size()) {
      at_ = chars_.data() + chars_.size();
      Read();
    }
    return chars_.data() != nullptr;
  }
  uint32_t Owner() const { return owner_; }
  base::StringView Chars() const { return chars_; }

 private:
  // The text at at_, as TextPool::ForEachText reads it.
  void Read() {
    chars_ = {};
    if (end_ - at_ < 3 || at_[2] == 0) return;
    owner_ = uint32_t(at_[0]) | uint32_t(at_[1]) << 16;
    size_t length = at_[2];
    const char16_t* chars = at_ + 3;
    if (length & 0x8000) {
      length = (length & 0x7FFF) << 16 | at_[3];
      ++chars;
    }
    chars_ = base::StringView(chars, length);
  }

  const char16_t* at_;
  const char16_t* end_;
  uint32_t owner_ = 0;
  base::StringView chars_;
};

// Bump allocator for texts, in blocks of the arena. Not thread-safe: the volume lock guards it.
class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;
  ~TextPool() { Clear(); }

  Text Make(base::StringView s);
  // Calls f(owner, text) for every text made here, in the order they were made.
  template <class F>
  void ForEachText(F&& f) const;
  // Calls f(data, bytes) for each block's part that holds texts, in the order they were made.
  template <class F>
  void ForEachFilledRange(F&& f) const;
  // Makes room for `units` more code units in one block (a scan that can estimate its texts).
  void Reserve(size_t units);
  // Frees every text made here.
  void Clear();
  size_t BytesReserved() const { return reserved_ * sizeof(char16_t); }
  // Bytes the texts made here take, their owners and length prefixes included.
  size_t BytesUsed() const { return used_ * sizeof(char16_t); }

 private:
  struct Block {
    char16_t* data;
    size_t units;
  };
  void AddBlock(size_t units);

  std::vector<Block> blocks_;
  char16_t* next_ = nullptr;
  size_t left_ = 0;
  size_t reserved_ = 0;
  size_t used_ = 0;
};

template <class F>
void TextPool::ForEachFilledRange(F&& f) const {
  for (const Block& b : blocks_) {
    const char16_t* end = b.data + b.units;
    if (b.data == blocks_.back().data) end = next_;
    f(static_cast<const void*>(b.data), size_t(end - b.data) * sizeof(char16_t));
  }
}

template <class F>
void TextPool::ForEachText(F&& f) const {
  for (const Block& b : blocks_) {
    const char16_t* p = b.data;
    const char16_t* end = b.data == blocks_.back().data ? next_ : b.data + b.units;
    // A block's unused tail reads as zeros, and no stored text has length 0.
    while (end - p >= 3 && p[2] != 0) {
      uint32_t owner = uint32_t(p[0]) | uint32_t(p[1]) << 16;
      size_t length = p[2];
      const char16_t* chars = p + 3;
      if (length & 0x8000) {
        length = (length & 0x7FFF) << 16 | p[3];
        ++chars;
      }
      f(owner, base::StringView(chars, length));
      p = chars + length;
    }
  }
}

}  // namespace vt::engine
