// FAT stamps are local DOS dates and times; records hold UTC FILETIMEs.
#pragma once

#include <cstdint>

#include "base/file_time.h"

namespace vt::engine {

// Converts DOS local date and time to UTC. The zone offset is looked up once per hour of the
// calendar and remembered, since a volume's stamps cluster and a zone lookup is slow.
class FatTimeConverter {
 public:
  // 0 for an impossible date or time (including the "not set" date 0).
  base::FileTime ToUtc(uint16_t dos_date, uint16_t dos_time);

 private:
  struct Slot {
    uint32_t key = 0;  // date << 5 | hour, plus one; 0 is empty
    int64_t offset = 0;
  };
  static constexpr size_t kSlots = 1024;
  Slot slots_[kSlots];
};

}  // namespace vt::engine
