/*
 * Fills and frees a text's pool block, whose size, length plus two, is worked out again from the
 * stored length on release.
 */
#include "ui/direct/compact_text.h"

#include <algorithm>

namespace vt::direct {

void CompactText::Assign(base::StringView text, TextPool& pool) {
  Release(pool);
  if (text.empty()) return;
  auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX - 2));
  block_ = pool.Allocate(length + 2);
  // A length of 70000 is stored as 4464, then 1.
  block_[0] = static_cast<char16_t>(length & 0xFFFF);
  block_[1] = static_cast<char16_t>(length >> 16);
  std::copy_n(text.data(), length, block_ + 2);
}

void CompactText::Release(TextPool& pool) {
  if (!block_) return;
  pool.Free(block_, View().size() + 2);
  block_ = nullptr;
}

}  // namespace vt::direct
