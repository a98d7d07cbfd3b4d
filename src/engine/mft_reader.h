// The $MFT of an NTFS volume: its geometry, where its records lie, and reads of its bytes.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "engine/boot_sector.h"
#include "engine/mft_record.h"

namespace vt::volume {
class Volume;
}

namespace vt::engine {

// One run of the $MFT: its first VCN, its LCN (-1 for a sparse run) and its length in clusters.
struct TRun {
  uint64_t Vcn;
  int64_t Lcn;
  uint64_t Length;
};
using TRunList = std::vector<TRun>;

class TMftReader {
 public:
  // Reads the boot sector's geometry; Geometry() stays zero when it is unsound.
  explicit TMftReader(const volume::Volume* handle);

  // Reads the $MFT's record 0, and from it the $MFT's runs (extents listed in
  // its attribute list included), its size and its bitmap's size. False when any of them is
  // missing or unsound; the reader then holds no runs.
  bool Load();

  const volume::Volume* Handle() const { return handle_; }
  const NtfsGeometry& Geometry() const { return geometry_; }
  uint32_t RecordSize() const { return geometry_.record_size; }
  uint32_t ClusterSize() const { return geometry_.cluster_size; }
  // Bytes of the $MFT's data and of its bitmap.
  uint64_t MftSize() const { return mft_size_; }
  uint64_t BitmapSize() const { return bitmap_size_; }
  const TRunList& Runs() const { return runs_; }
  // Records the scan may read: the bitmap's bits, lowered to what the $MFT's size, its runs up to
  // the first sparse one or the device's end, and the device hold.
  uint64_t RecordCount() const;

  // Reads bytes of the $MFT stream at `offset` through its runs, one read for each run it crosses.
  // Sparse and unmapped parts, and parts the volume cannot deliver, read as zeros (no record
  // passes the fixup there). Returns false when any read was short.
  bool ReadMft(uint64_t offset, std::span<uint8_t> out) const;

 private:
  bool ReadRecordZero(std::vector<uint8_t>& record);
  bool SetRuns(const std::vector<TRunNode>& nodes, uint64_t first_vcn);
  void FollowAttributeList(std::span<const uint8_t> list);
  // Reads the attribute list named among record 0's attributes `attrs`.
  bool ReadAttributeList(std::span<const uint8_t> attrs, std::vector<uint8_t>& out);
  uint64_t MappedBytes() const;
  uint64_t VolumeClusters() const;
  // True when clusters [lcn, lcn + length) share one with a run taken before.
  bool OverlapsTaken(uint64_t lcn, uint64_t length) const;
  void Take(uint64_t lcn, uint64_t length);

  // Read only while the scan that made the reader runs: the volume is closed after it.
  const volume::Volume* handle_;
  uint64_t length_;  // the volume's bytes, known after its handle is closed
  NtfsGeometry geometry_{};
  TRunList runs_;
  uint64_t mft_size_ = 0;
  uint64_t bitmap_size_ = 0;
  // The clusters the runs taken so far cover: first cluster to the one past the last.
  std::map<uint64_t, uint64_t> taken_;
  // Set once a run has ended the $MFT (sparse, past the device's end, or over clusters an
  // earlier run maps).
  bool ended_ = false;
};

}  // namespace vt::engine
