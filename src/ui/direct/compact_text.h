// A text held in one pointer: the list box keeps several texts per row for millions of rows,
// and a std::u16string costs 32 bytes even when empty. Length and characters share one heap
// block; an empty text allocates nothing.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace vt::direct {

class CompactText {
 public:
  CompactText() = default;
  explicit CompactText(base::StringView text) { Assign(text); }
  CompactText(const CompactText& other) : CompactText(other.View()) {}
  CompactText(CompactText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  CompactText& operator=(CompactText other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~CompactText() { delete[] block_; }

  void Assign(base::StringView text);
  base::StringView View() const;
  bool Empty() const { return block_ == nullptr; }

 private:
  // The length in the first two code units, then the characters.
  char16_t* block_ = nullptr;
};

}  // namespace vt::direct
