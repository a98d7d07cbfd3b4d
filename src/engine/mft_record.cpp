/*
 * Turns the raw bytes of one NTFS file record into a parsed inode: names, times, sizes and
 * non-resident streams with their cluster runs. A record is first repaired by the fixup, then its
 * header is checked, and the attribute span taken from that header is walked into an inode that
 * has just been reset. The walk sends resident values to the inode's fields and non-resident ones
 * to the run decoder, which finds or adds a stream in the inode. A malformed attribute ends the
 * walk, but what was stored before it stays.
 */
#include "engine/mft_record.h"

#include <cstring>
#include <functional>
#include <optional>

#include "base/le.h"

namespace vt::engine {

namespace {

// Subtracts rather than adding offset and length, so a huge length from the volume cannot wrap
// round and pass.
bool Fits(size_t offset, size_t length, size_t size) {
  return offset <= size && length <= size - offset;
}

// Fixed by the format at the smallest sector size rather than the volume's: every sector a record
// spans then ends in a checked word, and a volume copied to a disk of another sector size reads
// the same.
constexpr size_t kFixupStride = 512;
constexpr uint8_t kNamespaceDos = 2;

// Keeps the first name of each kind; a later hard link's name changes only LastParent. The parent
// reference holds the record number in its low 48 bits and a sequence number above them, hence the
// mask. LastParent is set before the name is checked, so a record whose names are unusable still
// has a parent. The one-byte length cannot exceed the 255 characters of the slot.
void TakeFileName(TInodeData& inode, std::span<const uint8_t> value) {
  if (value.size() < 0x42) return;
  uint64_t parent = base::Le64(value.data()) & 0xFFFFFFFFFFFFull;
  uint8_t length = value[0x40];
  uint8_t name_space = value[0x41];
  inode.LastParent = parent;
  if (length == 0 || !Fits(0x42, size_t(length) * 2, value.size())) return;
  // Any namespace but pure DOS counts as the long name, including the one that serves as both
  // Win32 and DOS.
  FileNameValue& slot = name_space == kNamespaceDos ? inode.DosName : inode.LongName;
  if (slot.present) return;
  slot.present = true;
  slot.length = length;
  slot.parent = parent;
  std::memcpy(slot.chars, value.data() + 0x42, size_t(length) * 2);
}

void TakeStandardInformation(TInodeData& inode, std::span<const uint8_t> value) {
  if (value.size() < 0x20) return;
  inode.Created = base::Le64(value.data());
  inode.Changed = base::Le64(value.data() + 0x08);
  inode.Accessed = base::Le64(value.data() + 0x18);
}

// Returns false, which stops the walk, only when the value does not lie inside the attribute;
// types not handled here are passed over.
bool ParseResident(TInodeData& inode, uint32_t type, std::span<const uint8_t> attr, bool unnamed) {
  std::optional<std::span<const uint8_t>> found = ResidentValue(attr);
  if (!found) return false;
  std::span<const uint8_t> value = *found;
  uint32_t value_length = static_cast<uint32_t>(value.size());
  switch (type) {
    case kAttrFileName:
      TakeFileName(inode, value);
      break;
    case kAttrStandardInformation:
      TakeStandardInformation(inode, value);
      break;
    case kAttrData:
      inode.ResidentSize = value_length;
      if (unnamed) {
        inode.HasUnnamedData = true;
        inode.UnnamedSize = value_length;
        inode.UnnamedAllocated = 0;
      }
      break;
    default:
      break;
  }
  return true;
}

bool ParseNonResident(TInodeData& inode, uint32_t type, std::span<const uint8_t> attr,
                      base::StringView name) {
  if (attr.size() < 0x40) return false;
  uint64_t start_vcn = base::Le64(attr.data() + 0x10);
  uint16_t runs_offset = base::Le16(attr.data() + 0x20);
  int64_t allocated = static_cast<int64_t>(base::Le64(attr.data() + 0x28));
  int64_t real = static_cast<int64_t>(base::Le64(attr.data() + 0x30));
  if (runs_offset > attr.size() || real < 0 || allocated < 0) return false;
  // Only the extent that starts at VCN 0 states the stream's sizes, so later extents must not
  // overwrite them.
  if (type == kAttrData && name.empty() && start_vcn == 0) {
    inode.HasUnnamedData = true;
    inode.UnnamedSize = real;
    inode.UnnamedAllocated = allocated;
  }
  // The result is not passed on: a bad run list does not stop the walk, and the runs decoded
  // before the fault stay in the stream.
  DecodeDataRuns(inode, name, static_cast<uint16_t>(type), allocated, real, start_vcn,
                 attr.subspan(runs_offset));
  return true;
}

bool WalkAttributes(TInodeData& inode, std::span<const uint8_t> attrs);

// Copies the streams, since the inode's own are reused after its next Reset. Nothing is cleared
// when a stream is absent, so a fresh MftInfo is expected.
void CaptureMftStreams(TInodeData& inode, MftInfo& mft) {
  if (const TNtfsStream* data = inode.FindStream(kAttrData, u"")) {
    mft.has_data = true;
    mft.data = *data;
  }
  if (const TNtfsStream* bitmap = inode.FindStream(kAttrBitmap, u"")) {
    mft.has_bitmap = true;
    mft.bitmap = *bitmap;
  }
}

}  // namespace

void TInodeData::Reset(uint64_t record_number, uint16_t flags) {
  Record = record_number;
  // Bit 0 is in use and bit 1 is directory, so a deleted folder (flags 2) is not marked as a
  // directory.
  Directory = (flags == 3);
  InUse = (flags & 1) != 0;
  HasAttributeList = false;
  LongName.present = false;
  LongName.length = 0;
  DosName.present = false;
  DosName.length = 0;
  // Record 5 is the volume's root folder.
  LastParent = 5;
  ResidentSize = 0;
  HasUnnamedData = false;
  UnnamedSize = 0;
  UnnamedAllocated = 0;
  Created = Changed = Accessed = 0;
  // The entries stay in streams_ with their buffers for AddStream to reuse; those from count_ on
  // are stale and must not be read.
  count_ = 0;
}

uint64_t TInodeData::ParentRecord() const {
  if (LongName.present) return LongName.parent;
  if (DosName.present) return DosName.parent;
  return LastParent;
}

TNtfsStream* TInodeData::FindStream(uint16_t type, base::StringView name) {
  for (size_t i = 0; i < count_; ++i) {
    TNtfsStream& s = streams_[i];
    if (s.Type == type && base::SameText(s.Name, name)) return &s;
  }
  return nullptr;
}

// May grow streams_, which invalidates pointers and references to streams obtained earlier. A
// reused slot holds another record's data, so every field has to be set here.
TNtfsStream& TInodeData::AddStream(uint16_t type, base::StringView name, int64_t real,
                                   int64_t allocated) {
  if (count_ == streams_.size()) streams_.emplace_back();
  TNtfsStream& s = streams_[count_++];
  s.Name.assign(name);
  s.Type = type;
  s.Runs.clear();
  s.ClusterTotal = 0;
  s.RealSize = real;
  s.AllocatedSize = allocated;
  return s;
}

bool ReadRecordHeader(std::span<const uint8_t> record, RecordHeader& h) {
  if (record.size() < 0x30 || std::memcmp(record.data(), "FILE", 4) != 0) return false;
  h.flags = base::Le16(record.data() + 0x16);
  h.first_attribute = base::Le16(record.data() + 0x14);
  h.bytes_in_use = base::Le32(record.data() + 0x18);
  h.base_record =
      base::Le32(record.data() + 0x20) | (uint64_t(base::Le16(record.data() + 0x24)) << 32);
  // These bounds keep the subtraction in RecordHeader::Attributes from wrapping and its span
  // inside the record.
  return h.first_attribute >= 0x30 && h.first_attribute < record.size() &&
         h.bytes_in_use <= record.size() && h.first_attribute < h.bytes_in_use;
}

// The count includes the check word itself. With a count of 3, the words at bytes 510 and 1022
// must equal the check word, and are then replaced by saved words 1 and 2.
bool ApplyFixup(std::span<uint8_t> record) {
  if (record.size() <= 15 || std::memcmp(record.data(), "FILE", 4) != 0) return false;
  size_t array = base::Le16(record.data() + 0x04);
  size_t count = base::Le16(record.data() + 0x06);
  if (count == 0 || array % 2 != 0 || !Fits(array, count * 2, record.size())) return false;
  if ((count - 1) * kFixupStride > record.size()) return false;
  uint8_t* usa = record.data() + array;
  // All strides are checked before any is restored, so a record that fails here is left unchanged.
  for (size_t k = 1; k < count; ++k) {
    uint8_t* last = record.data() + k * kFixupStride - 2;
    if (last[0] != usa[0] || last[1] != usa[1]) return false;
  }
  for (size_t k = 1; k < count; ++k) {
    uint8_t* last = record.data() + k * kFixupStride - 2;
    last[0] = usa[2 * k];
    last[1] = usa[2 * k + 1];
  }
  return true;
}

std::optional<std::span<const uint8_t>> ResidentValue(std::span<const uint8_t> attr) {
  if (attr.size() < 0x18) return std::nullopt;
  uint32_t value_length = base::Le32(attr.data() + 0x10);
  uint16_t value_offset = base::Le16(attr.data() + 0x14);
  if (!Fits(value_offset, value_length, attr.size())) return std::nullopt;
  return attr.subspan(value_offset, value_length);
}

bool ParseMftAttributes(TInodeData& inode, MftInfo* mft, std::span<const uint8_t> attrs) {
  bool ok = WalkAttributes(inode, attrs);
  // Runs even after a failed walk, so streams found before the malformed attribute are still
  // noted.
  if (mft) CaptureMftStreams(inode, *mft);
  return ok;
}

namespace {

bool WalkAttributes(TInodeData& inode, std::span<const uint8_t> attrs) {
  return ForEachAttribute(attrs, [&](const AttributeView& a) {
    // Only flagged, so a non-resident list never becomes a stream of the inode.
    if (a.type == kAttrAttributeList) {
      inode.HasAttributeList = true;
      return true;
    }
    if (a.non_resident) return ParseNonResident(inode, a.type, a.bytes, a.name);
    return ParseResident(inode, a.type, a.bytes, a.name.empty());
  });
}

}  // namespace

// Each run is a header byte, a length and a signed LCN offset from the previous run. For example,
// 21 18 34 56 has one length byte and two offset bytes: 24 clusters at LCN 0x5634 (22068). If 11
// 08 F0 follows, it adds 8 clusters at 22068 - 16 = 22052. From VCN 0 the nodes are {22068, 24}
// and {22052, 32}. Nodes decoded before a failure stay in the stream.
bool DecodeDataRuns(TInodeData& inode, base::StringView name, uint16_t type, int64_t allocated,
                    int64_t real, uint64_t start_vcn, std::span<const uint8_t> runs) {
  TNtfsStream* stream = inode.FindStream(type, name);
  if (!stream) {
    stream = &inode.AddStream(type, name, real, allocated);
  } else if (stream->RealSize == 0) {
    stream->RealSize = real;
  }
  // A further extent must start exactly where the stored runs end; its LCN offsets start again
  // from 0.
  if (!stream->Runs.empty() && stream->Runs.back().NextVcn != start_vcn) return false;
  int64_t lcn = 0;
  uint64_t vcn = start_vcn;
  size_t at = 0;
  while (at < runs.size()) {
    uint8_t header = runs[at++];
    if (header == 0) return true;
    size_t length_size = header & 0x0F;
    size_t offset_size = header >> 4;
    if (length_size == 0 || length_size > 8 || offset_size > 8) return false;
    if (runs.size() - at < length_size + offset_size) return false;
    uint64_t length = 0;
    for (size_t i = 0; i < length_size; ++i) length |= uint64_t(runs[at + i]) << (8 * i);
    at += length_size;
    uint64_t delta = 0;
    for (size_t i = 0; i < offset_size; ++i) delta |= uint64_t(runs[at + i]) << (8 * i);
    // Extends the sign of a short offset, so F0 becomes -16. Eight bytes need no extension, and a
    // shift by 64 would be undefined.
    if (offset_size && offset_size < 8 && (runs[at + offset_size - 1] & 0x80))
      delta |= ~uint64_t(0) << (8 * offset_size);
    at += offset_size;
    if (length == 0 || length > (uint64_t(1) << 48) || vcn + length < vcn) return false;
    vcn += length;
    // A run without offset bytes is sparse: it advances the VCN but leaves lcn alone, as the next
    // offset counts from the last real run.
    int64_t node_lcn = -1;
    if (offset_size) {
      // Added as unsigned because signed overflow is undefined; the range check then rejects a bad
      // sum.
      lcn = static_cast<int64_t>(static_cast<uint64_t>(lcn) + delta);
      if (lcn < 0 || lcn >= (int64_t(1) << 48)) return false;
      stream->ClusterTotal += length;
      node_lcn = lcn;
    }
    stream->Runs.push_back({node_lcn, vcn});
  }
  return false;
}

base::StringView AttrTypeName(uint32_t type) {
  switch (type) {
    case 0x10:
      return u"$STANDARD_INFORMATION";
    case 0x20:
      return u"$ATTRIBUTE_LIST";
    case 0x30:
      return u"$FILE_NAME";
    case 0x40:
      return u"$OBJECT_ID";
    case 0x50:
      return u"$SECURITY_DESCRIPTOR";
    case 0x60:
      return u"$VOLUME_NAME";
    case 0x70:
      return u"$VOLUME_INFORMATION";
    case 0x80:
      return u"$DATA";
    case 0x90:
      return u"$INDEX_ROOT";
    case 0xA0:
      return u"$INDEX_ALLOCATION";
    case 0xB0:
      return u"$BITMAP";
    case 0xC0:
      return u"$REPARSE_POINT";
    case 0xD0:
      return u"$EA_INFORMATION";
    case 0xE0:
      return u"$EA";
    case 0xF0:
      return u"$PROPERTY_SET";
    case 0x100:
      return u"$LOGGED_UTILITY_STREAM";
    default:
      return {};
  }
}

// Stream "x" of type $DATA on "a.txt" gives "a.txt:x:$DATA"; an unnamed $BITMAP gives
// "a.txt::$BITMAP". The DOS name stands in only when the long one is empty.
base::String StreamDisplayName(base::StringView long_name, base::StringView dos_name,
                               const TNtfsStream* stream) {
  base::StringView base = long_name.empty() ? dos_name : long_name;
  if (!stream) return base::String(base);
  base::StringView type = AttrTypeName(stream->Type);
  if (stream->Name.empty() && stream->Type == kAttrData) return base::String(base);
  if (stream->Name == u"$I30" &&
      (stream->Type == kAttrIndexAllocation || stream->Type == kAttrBitmap))
    return base::String(base);
  if (stream->Name.empty() && type.empty()) return base::String(base);
  if (base.empty() && stream->Name.empty() && type.empty()) return {};
  base::String out(base);
  out += u':';
  out += stream->Name;
  out += u':';
  out += type;
  return out;
}

}  // namespace vt::engine
