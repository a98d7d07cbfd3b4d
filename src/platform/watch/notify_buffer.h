// The entry layout of a directory-change read, as Windows returns it: each entry is
// NextEntryOffset (4 bytes, 0 on the last entry), Action (4), FileNameLength (4, in bytes) and
// the UTF-16 name without a terminator, and the next entry starts on a 4-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt::watch {

inline constexpr size_t kEntryHeaderSize = 12;

// Bytes an entry with a name of `name_units` UTF-16 units takes, padding included.
constexpr size_t EntrySize(size_t name_units) {
  return (kEntryHeaderSize + name_units * 2 + 3) & ~size_t(3);
}

// Appends entries to a buffer and links each to the one before it.
class NotifyWriter {
 public:
  explicit NotifyWriter(std::span<uint8_t> buffer) : buffer_(buffer) {}
  bool Fits(size_t name_units) const { return used_ + EntrySize(name_units) <= buffer_.size(); }
  // False (and nothing written) when the entry does not fit.
  bool Add(uint32_t action, std::u16string_view name);
  // Bytes written so far: the byte count of the read.
  size_t Bytes() const { return used_; }

 private:
  std::span<uint8_t> buffer_;
  size_t used_ = 0;
  size_t last_ = SIZE_MAX;
};

}  // namespace vt::watch
