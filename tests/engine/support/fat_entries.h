// Raw FAT directory entries for tests: short entries and long-name sets, as writers lay them out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fat_dir_entry.h"

namespace vt::test {

using engine::kDirEntrySize;

using Raw = std::array<uint8_t, kDirEntrySize>;

inline Raw ShortEntry(const char (&name11)[12], uint8_t case_flags = 0) {
  Raw e{};
  std::memcpy(e.data(), name11, 11);
  e[0x0B] = 0x20;
  e[0x0C] = case_flags;
  return e;
}

// A long-name entry holding 13 characters of `text` from `from` on: a 0x0000 after its end, then
// 0xFFFF padding, as writers lay them out.
inline Raw LongEntry(uint8_t order, uint8_t checksum, const std::u16string& text, size_t from) {
  static constexpr int kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  Raw e{};
  e[0] = order;
  e[0x0B] = 0x0F;
  e[0x0D] = checksum;
  for (size_t i = 0; i < 13; ++i) {
    size_t at = from + i;
    char16_t c = at < text.size() ? text[at] : at == text.size() ? u'\0' : u'\xFFFF';
    e[kPlaces[i]] = uint8_t(c);
    e[kPlaces[i] + 1] = uint8_t(c >> 8);
  }
  return e;
}

// The entries of `text`'s long-name set in disk order, for the short entry `s`.
inline std::vector<Raw> LongSet(const std::u16string& text, const Raw& s) {
  uint8_t sum = engine::ShortNameChecksum(s.data());
  size_t count = (text.size() + 12) / 13;
  std::vector<Raw> out;
  for (size_t k = count; k >= 1; --k)
    out.push_back(LongEntry(uint8_t(k | (k == count ? 0x40 : 0)), sum, text, (k - 1) * 13));
  return out;
}

}  // namespace vt::test
