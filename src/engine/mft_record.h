// NTFS file records: the update-sequence fixup, the attribute walk, run lists and stream names.
// Everything here reads bytes that came off a volume, so every offset, length and count is
// checked against the record before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/le.h"
#include "base/text.h"
#include "engine/file_info.h"

namespace vt::engine {

// Attribute types.
enum : uint32_t {
  kAttrStandardInformation = 0x10,
  kAttrAttributeList = 0x20,
  kAttrFileName = 0x30,
  kAttrData = 0x80,
  kAttrIndexAllocation = 0xA0,
  kAttrBitmap = 0xB0,
  kAttrEnd = 0xFFFFFFFF,
};

// One run of a stream: LCN -1 for a sparse run; the VCN just past it.
struct TRunNode {
  int64_t Lcn;
  uint64_t NextVcn;
};

// One distinct (type, name) among a record's non-resident attributes.
struct TNtfsStream {
  base::String Name;
  uint16_t Type = 0;
  std::vector<TRunNode> Runs;
  // Clusters of the non-sparse runs.
  uint64_t ClusterTotal = 0;
  int64_t RealSize = 0;
  int64_t AllocatedSize = 0;
};

// What the scan keeps of the $MFT's own record 0.
struct MftInfo {
  bool has_data = false;
  TNtfsStream data;
  bool has_bitmap = false;
  TNtfsStream bitmap;
};

// A name from a $FILE_NAME attribute, copied out of the record (at most 255 characters).
struct FileNameValue {
  char16_t chars[255];
  uint8_t length = 0;
  bool present = false;
  uint64_t parent = 0;
  base::StringView View() const { return base::StringView(chars, length); }
};

// The parse of one file record. Reused from record to record: Reset keeps the memory.
class TInodeData {
 public:
  void Reset(uint64_t record_number, uint16_t flags);

  uint64_t Record = 0;
  bool Directory = false;
  bool InUse = false;
  bool HasAttributeList = false;
  FileNameValue LongName;
  FileNameValue DosName;
  // Parent of the last $FILE_NAME; used only when the record has no name at all.
  uint64_t LastParent = 5;
  // Size of the last resident $DATA, named or not.
  int64_t ResidentSize = 0;
  // The unnamed $DATA, resident or not (its first extent), which names and sizes a file.
  bool HasUnnamedData = false;
  int64_t UnnamedSize = 0;
  int64_t UnnamedAllocated = 0;
  FileTime Created = 0;
  FileTime Changed = 0;
  FileTime Accessed = 0;

  // The parent record number: that of the $FILE_NAME that gave the record its name, so each hard
  // link keeps its own folder; 5 when there is none.
  uint64_t ParentRecord() const;
  // The non-resident streams, newest first as the walk created them.
  size_t StreamCount() const { return count_; }
  const TNtfsStream& Stream(size_t i) const { return streams_[count_ - 1 - i]; }
  const TNtfsStream* FirstStream() const { return count_ ? &streams_[count_ - 1] : nullptr; }
  // The stream with this type and name (names compared without regard to ASCII case), or null.
  TNtfsStream* FindStream(uint16_t type, base::StringView name);
  TNtfsStream& AddStream(uint16_t type, base::StringView name, int64_t real, int64_t allocated);

 private:
  std::vector<TNtfsStream> streams_;
  size_t count_ = 0;
};

// Checks the update-sequence array and puts the saved words back at the end of each 512-byte
// stride (always 512 bytes, whatever the sector size). False when the record is not "FILE" or
// any checked word differs, or the array does not lie inside the record.
bool ApplyFixup(std::span<uint8_t> record);

// One attribute of a record, its header checked: its bytes lie inside the record, and so does
// its name.
struct AttributeView {
  uint32_t type = 0;
  bool non_resident = false;
  base::StringView name;
  std::span<const uint8_t> bytes;
};

// Visits the attributes up to the end marker; stops when `visit` returns false. False when an
// attribute header is malformed or `visit` stopped the walk.
template <class Visit>
bool ForEachAttribute(std::span<const uint8_t> attrs, Visit&& visit) {
  size_t at = 0;
  while (at < attrs.size()) {
    if (attrs.size() - at < 4) return false;
    uint32_t type = base::Le32(attrs.data() + at);
    if (type == kAttrEnd) return true;
    if (attrs.size() - at < 16) return false;
    uint32_t length = base::Le32(attrs.data() + at + 4);
    if (length < 16 || length > attrs.size() - at) return false;
    AttributeView a;
    a.type = type;
    a.bytes = attrs.subspan(at, length);
    at += length;
    a.non_resident = a.bytes[8] != 0;
    size_t name_chars = a.bytes[9];
    size_t name_offset = base::Le16(a.bytes.data() + 0x0A);
    if (name_chars) {
      if (name_offset > a.bytes.size() || name_chars * 2 > a.bytes.size() - name_offset)
        return false;
      if ((reinterpret_cast<uintptr_t>(a.bytes.data()) + name_offset) % 2) return false;
      a.name = base::StringView(reinterpret_cast<const char16_t*>(a.bytes.data() + name_offset),
                                name_chars);
    }
    if (!visit(a)) return false;
  }
  return true;
}

// A resident attribute's value, when it lies inside the attribute.
std::optional<std::span<const uint8_t>> ResidentValue(std::span<const uint8_t> attr);

// Walks the attributes from `attrs` (the bytes from the first attribute to the end of the
// record's bytes in use) into `inode`. With `mft`, it also notes the $MFT's data and bitmap
// streams. False when an attribute is malformed; what was read before it stands.
bool ParseMftAttributes(TInodeData& inode, MftInfo* mft, std::span<const uint8_t> attrs);

// Decodes a run list into the stream of (type, name). False when the list is malformed, does not
// continue the stream's runs, or runs out of bytes before its terminating zero.
bool DecodeDataRuns(TInodeData& inode, base::StringView name, uint16_t type, int64_t allocated,
                    int64_t real, uint64_t start_vcn, std::span<const uint8_t> runs);

base::StringView AttrTypeName(uint32_t type);

// The record name: the base name, or base:stream:type for a stream other than the unnamed data
// or a folder's $I30 index.
base::String StreamDisplayName(base::StringView long_name, base::StringView dos_name,
                               const TNtfsStream* stream);

// The header fields of a file record that the scan reads; nothing when the header is unsound.
struct RecordHeader {
  uint16_t flags;
  uint16_t first_attribute;
  uint32_t bytes_in_use;
  uint64_t base_record;

  // The record's attributes: from the first one to the end of the bytes in use.
  std::span<const uint8_t> Attributes(std::span<const uint8_t> record) const {
    return record.subspan(first_attribute, bytes_in_use - first_attribute);
  }
};
bool ReadRecordHeader(std::span<const uint8_t> record, RecordHeader& header);

}  // namespace vt::engine
