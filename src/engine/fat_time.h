// FAT stamps are local DOS dates and times; records hold UTC FILETIMEs.
#pragma once

#include <cstdint>

#include "base/file_time.h"

namespace vt::engine {

// Converts DOS local date and time to UTC. A volume's stamps cluster (files copied together share
// them) and both the calendar and the zone lookup are slow, so the last results are remembered,
// and the zone offset once per hour of the calendar.
class FatTimeConverter {
 public:
  // 0 for an impossible date or time (including the "not set" date 0).
  base::FileTime ToUtc(uint16_t dos_date, uint16_t dos_time);

 private:
  struct Slot {
    uint32_t key = 0;  // date << 5 | hour, plus one; 0 is empty
    int64_t offset = 0;
  };
  struct Stamp {
    uint32_t key = 0;  // date << 16 | time, plus one; 0 is empty
    base::FileTime utc = 0;
  };
  base::FileTime Convert(uint16_t dos_date, uint16_t dos_time);

  static constexpr size_t kSlots = 1024;
  Slot slots_[kSlots];
  Stamp stamps_[kSlots];
};

}  // namespace vt::engine
