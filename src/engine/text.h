// Record text: an immutable UTF-16 string that lives in its volume's text pool. A record holds
// one pointer per text, and a folder's path is shared by all the files in it, which keeps an index
// of millions of records small. A text is never freed while its volume lives, so a record read
// without the volume lock never sees freed characters, even when the change handler swaps the text.
#pragma once

#include <cstddef>
#include <vector>

#include "base/text.h"
#include "engine/mapped_block.h"

namespace vt::engine {

class Text {
 public:
  Text() = default;

  base::StringView View() const {
    if (!p_) return {};
    if (!(p_[0] & 0x8000)) return base::StringView(p_ + 1, p_[0]);
    size_t length = (size_t(p_[0] & 0x7FFF) << 16) | p_[1];
    return base::StringView(p_ + 2, length);
  }
  base::String Str() const { return base::String(View()); }
  bool Empty() const { return p_ == nullptr; }
  size_t Size() const { return View().size(); }
  // Where the stored text begins (for prefetching).
  const void* Data() const { return p_; }
  // True when both refer to the same stored text (shared paths).
  bool SameStorage(Text other) const { return p_ == other.p_; }

  friend bool operator==(Text a, Text b) { return a.View() == b.View(); }
  friend bool operator==(Text a, base::StringView b) { return a.View() == b; }

 private:
  friend class TextPool;
  explicit Text(const char16_t* p) : p_(p) {}
  // Length prefix: one code unit below 0x8000, else two with the top bit set; then the characters.
  const char16_t* p_ = nullptr;
};

// Bump allocator for texts, in mapped blocks (see MappedBlock). Not thread-safe: the volume lock
// guards it.
class TextPool {
 public:
  Text Make(base::StringView s);
  // Makes room for `units` more code units in one block (a scan that can estimate its texts).
  void Reserve(size_t units);
  // Frees every text made here.
  void Clear();
  size_t BytesReserved() const { return reserved_ * sizeof(char16_t); }

 private:
  void AddBlock(size_t units);

  std::vector<MappedBlock> blocks_;
  char16_t* next_ = nullptr;
  size_t left_ = 0;
  size_t reserved_ = 0;
};

}  // namespace vt::engine
