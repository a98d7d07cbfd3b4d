#include "ui/direct/compact_text.h"

#include <algorithm>
#include <limits>

namespace vt::direct {

void CompactText::Assign(base::StringView text) {
  delete[] block_;
  block_ = nullptr;
  if (text.empty()) return;
  auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  block_ = new char16_t[length + 2];
  block_[0] = static_cast<char16_t>(length & 0xFFFF);
  block_[1] = static_cast<char16_t>(length >> 16);
  std::copy_n(text.data(), length, block_ + 2);
}

base::StringView CompactText::View() const {
  if (!block_) return {};
  uint32_t length = block_[0] | (static_cast<uint32_t>(block_[1]) << 16);
  return {block_ + 2, length};
}

}  // namespace vt::direct
