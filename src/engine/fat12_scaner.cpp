/*
 * Finds and decodes 12-bit and 16-bit FAT entries, and lays out the fixed root directory as a
 * chain of pieces. LocateFatEntry sets the sector and offset that ReadFatEntry uses, so both need
 * the same entry number, with that sector loaded into fat_sector_ in between. An entry width other
 * than 12 is taken as 16.
 */
#include "engine/fat12_scaner.h"

#include "base/le.h"
#include "engine/fat_entry_info.h"

namespace vt::engine {

TFat12Scaner::TFat12Scaner(TDiskObject& owner, uint32_t entry_bits)
    : TFatScaner(owner, false), entry_bits_(entry_bits == 12 ? 12 : 16) {}

bool TFat12Scaner::Init() {
  if (entry_bits_ == 12)
    SetMarkers(0xFFF, 0xFF7, 0xFF8);
  else
    SetMarkers(0xFFFF, 0xFFF7, 0xFFF8);
  return TFatScaner::Init() && ComputeLayout(entry_bits_);
}

void TFat12Scaner::LocateFatEntry(uint32_t n) {
  // Two FAT12 entries share three bytes: entry 5 begins at byte 5 + 2 = 7.
  uint64_t offset = entry_bits_ == 12 ? uint64_t(n) + n / 2 : uint64_t(n) * 2;
  located_sector_ = geometry_.reserved_sectors + offset / bytes_per_sector_;
  located_offset_ = uint32_t(offset % bytes_per_sector_);
}

uint32_t TFat12Scaner::ReadFatEntry(uint32_t n) {
  const uint8_t* sector = fat_sector_.data();
  uint32_t low = sector[located_offset_];
  uint32_t high;
  if (located_offset_ + 1 < bytes_per_sector_) {
    high = sector[located_offset_ + 1];
  } else {
    // A FAT12 entry may straddle two sectors: its second byte opens the next one.
    uint8_t next;
    if (!ReadBytes(&next, 1, (located_sector_ + 1) * bytes_per_sector_)) return bad_cluster_;
    high = next;
  }
  uint32_t word = low | (high << 8);
  if (entry_bits_ == 16) return word;
  // From the word 0x1234 an odd entry takes 0x123, an even one 0x234.
  return n & 1 ? word >> 4 : word & 0xFFF;
}

TFileInfo* TFat12Scaner::ReadRootDir() {
  TFileInfo* root = MakeRootFolder(0);
  uint64_t start =
      uint64_t(geometry_.reserved_sectors) * bytes_per_sector_ + geometry_.fat_count * fat_bytes_;
  root_area_end_ = start + uint64_t(geometry_.root_entries) * kDirEntrySize;
  TClusChain& pieces = DirInfo(root)->Chain;
  // The pieces are byte positions on the volume, not cluster numbers.
  for (uint64_t at = start; at < root_area_end_; at += ClusterSize()) pieces.Append(at);
  root->InUse = true;
  return root;
}

}  // namespace vt::engine
