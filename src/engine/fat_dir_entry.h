// The 32-byte FAT directory entry: short names, long-name sets and the checks an entry must pass
// before anything in it is believed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"

namespace vt::engine {

inline constexpr size_t kDirEntrySize = 32;

enum : uint8_t {
  kFatAttrVolume = 0x08,
  kFatAttrDirectory = 0x10,
  kFatAttrLongName = 0x0F,
  kFatEntryFree = 0x00,     // first byte: no entries follow in this cluster
  kFatEntryDeleted = 0xE5,  // first byte
};

inline bool IsLongNameEntry(const uint8_t* e) {
  return (e[0x0B] & 0x0F) == kFatAttrLongName;
}
inline bool IsDeletedEntry(const uint8_t* e) {
  return e[0] == kFatEntryDeleted;
}

// The entry's first cluster: the high half at 0x14 counts only on FAT32, where other FAT kinds
// keep unrelated data there.
uint32_t EntryStartCluster(const uint8_t* e, bool fat32);

// True when all 11 name bytes may stand in a short name (so "." and ".." fail).
bool ShortNameBytesValid(const uint8_t* e);

// A decoded short name: at most 8 + 1 + 3 characters.
struct ShortName {
  char16_t chars[12];
  uint8_t length = 0;
  base::StringView View() const { return base::StringView(chars, length); }
};

// "BASE.EXT" from code page 437, with the lower-case flags at 0x0C applied and a leading 0x05
// read as 0xE5.
ShortName DecodeShortName(const uint8_t* e);

// The checksum of the 11 short-name bytes that each long-name entry of its set repeats.
uint8_t ShortNameChecksum(const uint8_t* e);

// Gathers one long-name set as its entries come on disk (highest sequence number first, marked
// 0x40), checking sequence numbers and checksums; a set that breaks the rules is dropped.
class LongNameSet {
 public:
  void Reset() { next_ = total_ = 0; }
  void Add(const uint8_t* e);
  bool Empty() const { return total_ == 0; }
  // The long name when the set is complete and belongs to `short_entry`; empty otherwise.
  base::StringView NameFor(const uint8_t* short_entry) const;

 private:
  static constexpr int kMaxEntries = 20;  // 255 characters
  static constexpr int kCharsPerEntry = 13;
  char16_t chars_[kMaxEntries * kCharsPerEntry];
  int next_ = 0;   // the sequence number expected next; 0 once the set is complete
  int total_ = 0;  // entries in the set; 0 when no set is being gathered
  uint8_t checksum_ = 0;
};

}  // namespace vt::engine
