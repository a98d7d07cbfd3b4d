// A text held in one pointer: the list box keeps several texts per row for millions of rows,
// and a std::u16string costs 32 bytes even when empty. Length and characters share one block
// of the owner's text pool; an empty text takes none. The owner gives the pool to every call
// that changes the text, and frees the whole pool at once when it drops all its texts.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "ui/direct/row_pools.h"

namespace vt::direct {

class CompactText {
 public:
  CompactText() = default;
  CompactText(const CompactText&) = delete;
  CompactText& operator=(const CompactText&) = delete;

  void Assign(base::StringView text, TextPool& pool);
  // Gives the block back; the text is empty afterwards.
  void Release(TextPool& pool);
  base::StringView View() const {
    if (!block_) return {};
    return {block_ + 2, block_[0] | (static_cast<uint32_t>(block_[1]) << 16)};
  }
  bool Empty() const { return block_ == nullptr; }

 private:
  // The length in the first two code units, then the characters.
  char16_t* block_ = nullptr;
};

}  // namespace vt::direct
