/*
 * Bounds every table read and every partition found to the whole sectors of a disk, and computes
 * the checksum for table data. Disk keeps a reference to its Volume, which must outlive it.
 */
#include "platform/volume/table_reader.h"

#include <array>

#include "platform/volume/volume.h"

namespace vt::volume::table {

Disk::Disk(const Volume& volume, uint32_t sector_size)
    : volume_(volume),
      sector_size_(sector_size),
      sectors_(sector_size ? volume.Length() / sector_size : 0) {}

bool Disk::Read(uint64_t lba, uint64_t count, std::vector<uint8_t>& out) const {
  // Subtracting avoids the overflow lba + count could have; past this check the byte products stay
  // within the volume's length.
  if (lba >= sectors_ || count > sectors_ - lba) return false;
  size_t bytes = static_cast<size_t>(count * sector_size_);
  out.assign(bytes, 0);
  return volume_.Read(out.data(), bytes, lba * sector_size_) == bytes;
}

bool AddPartition(const Disk& disk, uint32_t number, uint64_t lba, uint64_t count,
                  std::vector<PartitionEntry>& out) {
  if (count == 0 || lba >= disk.Sectors() || out.size() >= kMaxPartitions) return false;
  // On a disk of 1000 sectors, 200 sectors at 900 are cut to 100.
  if (count > disk.Sectors() - lba) count = disk.Sectors() - lba;
  out.push_back({number, lba * disk.SectorSize(), count * disk.SectorSize()});
  return true;
}

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Bit-reversed CRC-32 polynomial, hence the right shifts and the test of the lowest bit.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace vt::volume::table
