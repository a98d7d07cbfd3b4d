#include "engine/mft_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "base/le.h"
#include "engine/file_info.h"
#include "engine/mft_record.h"
#include "engine/volume_read.h"
#include "platform/volume/volume.h"

namespace vt::engine {

namespace {

// Records beyond this count are taken as a corrupt size.
constexpr uint64_t kMaxRecords = 0x7FFFFFF;
static_assert(kMaxRecords < (uint64_t(1) << kRecordBits), "record numbers fit TFileInfo::Record");
// No $MFT spans more clusters than this (2^40 keeps every byte offset in 64 bits).
constexpr uint64_t kMaxVcn = uint64_t(1) << 40;
// An attribute list longer than this is taken as corrupt.
constexpr uint64_t kMaxAttributeList = 4 * 1024 * 1024;

// Parses a record that has been read and fixed up; false when its header is unsound.
bool ParseRecord(std::span<uint8_t> record, TInodeData& inode, MftInfo* mft, RecordHeader& header) {
  if (!ApplyFixup(record) || !ReadRecordHeader(record, header)) return false;
  inode.Reset(0, header.flags);
  ParseMftAttributes(inode, mft, header.Attributes(record));
  return true;
}

}  // namespace

TMftReader::TMftReader(const volume::Volume* handle)
    : handle_(handle), length_(handle ? handle->Length() : 0) {
  std::array<uint8_t, kBootSectorSize> boot{};
  if (ReadVolumeBytes(handle_, boot.data(), boot.size(), 0) != boot.size()) return;
  if (std::optional<NtfsGeometry> g = ReadNtfsGeometry(boot)) geometry_ = *g;
}

bool TMftReader::Load() {
  runs_.clear();
  taken_.clear();
  ended_ = false;
  mft_size_ = bitmap_size_ = 0;
  if (!geometry_.record_size) return false;

  std::vector<uint8_t> record(geometry_.record_size);
  if (!ReadRecordZero(record)) return false;
  TInodeData inode;
  MftInfo mft;
  RecordHeader header;
  if (!ParseRecord(record, inode, &mft, header)) return false;
  if (!mft.has_data || !mft.has_bitmap || mft.data.RealSize <= 0 || mft.bitmap.RealSize <= 0)
    return false;
  if (!SetRuns(mft.data.Runs, 0)) return false;
  mft_size_ = static_cast<uint64_t>(mft.data.RealSize);
  bitmap_size_ = static_cast<uint64_t>(mft.bitmap.RealSize);
  if (inode.HasAttributeList) {
    std::vector<uint8_t> list;
    if (ReadAttributeList(header.Attributes(record), list)) FollowAttributeList(list);
  }
  return !runs_.empty();
}

bool TMftReader::ReadRecordZero(std::vector<uint8_t>& record) {
  uint64_t offset = geometry_.mft_lcn * geometry_.cluster_size;
  return ReadVolumeBytes(handle_, record.data(), record.size(), offset) == record.size();
}

uint64_t TMftReader::VolumeClusters() const {
  // What the device really holds (a last cluster cut short counts): the boot sector's sector
  // count may state more.
  uint64_t cluster = geometry_.cluster_size;
  return length_ / cluster + (length_ % cluster != 0);
}

// Appends decoded run nodes that continue the run list; false when they do not continue it. A
// sparse run, one reaching past the device's end, or one over clusters an earlier run maps ends
// the $MFT there: the records the runs before it map are all that exist, whatever size the
// volume states, and no record is read twice.
bool TMftReader::SetRuns(const std::vector<TRunNode>& nodes, uint64_t first_vcn) {
  if (ended_) return true;
  uint64_t vcn = runs_.empty() ? 0 : runs_.back().Vcn + runs_.back().Length;
  if (vcn != first_vcn) return false;
  uint64_t clusters = VolumeClusters();
  for (const TRunNode& n : nodes) {
    if (n.NextVcn <= vcn || n.NextVcn > kMaxVcn) return false;
    uint64_t length = n.NextVcn - vcn;
    if (n.Lcn < 0 || uint64_t(n.Lcn) >= clusters) {
      ended_ = true;
      return true;
    }
    const bool cut = length > clusters - uint64_t(n.Lcn);
    if (cut) length = clusters - uint64_t(n.Lcn);
    if (OverlapsTaken(uint64_t(n.Lcn), length)) {
      ended_ = true;
      return true;
    }
    runs_.push_back({vcn, n.Lcn, length});
    Take(uint64_t(n.Lcn), length);
    if (cut) {
      ended_ = true;
      return true;
    }
    vcn = n.NextVcn;
  }
  return true;
}

bool TMftReader::OverlapsTaken(uint64_t lcn, uint64_t length) const {
  auto next = taken_.lower_bound(lcn);
  if (next != taken_.end() && next->first < lcn + length) return true;
  return next != taken_.begin() && std::prev(next)->second > lcn;
}

void TMftReader::Take(uint64_t lcn, uint64_t length) {
  taken_.emplace(lcn, lcn + length);
}

bool TMftReader::ReadAttributeList(std::span<const uint8_t> attrs, std::vector<uint8_t>& out) {
  bool found = false;
  ForEachAttribute(attrs, [&](const AttributeView& a) {
    if (a.type != kAttrAttributeList) return true;
    found = true;
    if (!a.non_resident) {
      auto value = ResidentValue(a.bytes);
      if (value) out.assign(value->begin(), value->end());
      return false;
    }
    TInodeData list_inode;
    list_inode.Reset(0, 1);
    if (a.bytes.size() < 0x40) return false;
    uint64_t real = base::Le64(a.bytes.data() + 0x30);
    uint16_t runs_offset = base::Le16(a.bytes.data() + 0x20);
    if (real > kMaxAttributeList || runs_offset > a.bytes.size()) return false;
    DecodeDataRuns(list_inode, u"", kAttrAttributeList, 0, int64_t(real), 0,
                   a.bytes.subspan(runs_offset));
    const TNtfsStream* s = list_inode.FirstStream();
    if (!s) return false;
    out.assign(real, 0);
    uint64_t vcn = 0, done = 0;
    for (const TRunNode& n : s->Runs) {
      uint64_t bytes = (n.NextVcn - vcn) * geometry_.cluster_size;
      uint64_t take = std::min(bytes, real - done);
      if (n.Lcn >= 0 && take > 0)
        ReadVolumeBytes(handle_, out.data() + done, take, uint64_t(n.Lcn) * geometry_.cluster_size);
      done += take;
      vcn = n.NextVcn;
      if (done >= real) break;
    }
    return false;
  });
  return found && !out.empty();
}

// Appends the runs of the $MFT's data extents that live in extension records.
void TMftReader::FollowAttributeList(std::span<const uint8_t> list) {
  std::vector<uint8_t> record(geometry_.record_size);
  size_t at = 0;
  while (list.size() - at >= 0x1A) {
    const uint8_t* e = list.data() + at;
    uint16_t length = base::Le16(e + 4);
    if (length < 0x1A || length > list.size() - at) return;
    at += length;
    uint32_t type = base::Le32(e);
    uint8_t name_length = e[6];
    uint64_t start_vcn = base::Le64(e + 8);
    uint64_t number = base::Le64(e + 0x10) & 0xFFFFFFFFFFFFull;
    if (type != kAttrData || name_length != 0 || number == 0) continue;
    uint64_t offset = number * geometry_.record_size;
    bool read =
        offset + record.size() <= MappedBytes()
            ? ReadMft(offset, record)
            : ReadVolumeBytes(handle_, record.data(), record.size(),
                              geometry_.mft_lcn * geometry_.cluster_size + offset) == record.size();
    if (!read) return;
    TInodeData inode;
    MftInfo mft;
    RecordHeader header;
    if (!ParseRecord(record, inode, &mft, header) || !mft.has_data) return;
    if (!SetRuns(mft.data.Runs, start_vcn)) return;
  }
}

uint64_t TMftReader::MappedBytes() const {
  if (runs_.empty()) return 0;
  return (runs_.back().Vcn + runs_.back().Length) * geometry_.cluster_size;
}

uint64_t TMftReader::RecordCount() const {
  if (!geometry_.record_size || !handle_) return 0;
  // Never more than the runs map, nor than the device could hold.
  uint64_t count = std::min({mft_size_, MappedBytes(), length_}) / geometry_.record_size;
  if (bitmap_size_ < count / 8 + 1) count = std::min(count, bitmap_size_ * 8);
  return count < kMaxRecords ? count : 0;
}

bool TMftReader::ReadMft(uint64_t offset, std::span<uint8_t> out) const {
  const uint64_t cluster = geometry_.cluster_size;
  bool complete = true;
  size_t done = 0;
  // Runs are sorted by VCN; start from the one that holds the offset.
  auto run = std::upper_bound(runs_.begin(), runs_.end(), offset / cluster,
                              [](uint64_t vcn, const TRun& r) { return vcn < r.Vcn; });
  if (run != runs_.begin()) --run;
  while (done < out.size()) {
    uint64_t at = offset + done;
    size_t step = out.size() - done;
    while (run != runs_.end() && at >= (run->Vcn + run->Length) * cluster) ++run;
    if (run == runs_.end() || at < run->Vcn * cluster) {
      std::memset(out.data() + done, 0, step);
      break;
    }
    uint64_t run_end = (run->Vcn + run->Length) * cluster;
    step = static_cast<size_t>(std::min<uint64_t>(step, run_end - at));
    if (run->Lcn < 0) {
      std::memset(out.data() + done, 0, step);
    } else {
      uint64_t disk = uint64_t(run->Lcn) * cluster + (at - run->Vcn * cluster);
      size_t got = ReadVolumeBytes(handle_, out.data() + done, step, disk);
      if (got < step) {
        std::memset(out.data() + done + got, 0, step - got);
        complete = false;
      }
    }
    done += step;
  }
  return complete;
}

}  // namespace vt::engine
