/*
 * Converts through two caches, whole stamps first and then the zone offset per hour; a colliding
 * key overwrites its slot, costing only a repeat conversion.
 */
#include "engine/fat_time.h"

namespace vt::engine {

namespace {

// Local minus UTC at the local moment `local`.
int64_t OffsetAt(base::FileTime local) {
  return int64_t(local) - int64_t(base::LocalFileTimeToFileTime(local));
}

}  // namespace

base::FileTime FatTimeConverter::ToUtc(uint16_t dos_date, uint16_t dos_time) {
  // Date and time both 0xFFFF wrap to key 0, matching an empty stamp whose utc 0 suits that
  // impossible date.
  uint32_t key = ((uint32_t(dos_date) << 16) | dos_time) + 1;
  Stamp& stamp = stamps_[(key ^ (key >> 13)) % kSlots];
  if (stamp.key != key) {
    stamp.key = key;
    stamp.utc = Convert(dos_date, dos_time);
  }
  return stamp.utc;
}

base::FileTime FatTimeConverter::Convert(uint16_t dos_date, uint16_t dos_time) {
  base::FileTime local = base::DosDateTimeToFileTime(dos_date, dos_time);
  if (local == 0) return 0;
  uint32_t hour = dos_time >> 11;
  uint32_t key = ((uint32_t(dos_date) << 5) | hour) + 1;
  Slot& slot = slots_[key % kSlots];
  if (slot.key != key) {
    // An hour with a zone change inside it is never remembered.
    uint16_t start = uint16_t(hour << 11);
    // DOS seconds count in twos, so 29 means 58: hour 14 is probed at 14:00:00 and 14:59:58.
    uint16_t end = uint16_t(start | (59 << 5) | 29);
    int64_t first = OffsetAt(base::DosDateTimeToFileTime(dos_date, start));
    if (first != OffsetAt(base::DosDateTimeToFileTime(dos_date, end)))
      return base::LocalFileTimeToFileTime(local);
    slot.key = key;
    slot.offset = first;
  }
  return base::FileTime(int64_t(local) - slot.offset);
}

}  // namespace vt::engine
