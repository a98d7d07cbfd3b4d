/*
 * Lays directory-change entries end to end in a caller's buffer, filling in an entry's next offset
 * only once another follows it.
 */
#include "platform/watch/notify_buffer.h"

#include <cstring>

#include "base/le.h"

namespace vt::watch {

bool NotifyWriter::Add(uint32_t action, std::u16string_view name) {
  if (!Fits(name.size())) return false;
  uint8_t* entry = buffer_.data() + used_;
  size_t size = EntrySize(name.size());
  std::memset(entry, 0, size);  // also the next-entry offset, until an entry follows
  base::PutLe32(entry + 4, action);
  base::PutLe32(entry + 8, static_cast<uint32_t>(name.size() * 2));
  std::memcpy(entry + kEntryHeaderSize, name.data(), name.size() * 2);
  // A 3-unit name takes 20 bytes, so the second entry starts at 20 and the first's offset becomes
  // 20.
  if (last_ != SIZE_MAX)
    base::PutLe32(buffer_.data() + last_, static_cast<uint32_t>(used_ - last_));
  last_ = used_;
  used_ += size;
  return true;
}

}  // namespace vt::watch
