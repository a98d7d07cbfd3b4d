/*
 * Decodes raw 32-byte directory entries and tells whether a long name belongs to the short entry
 * after it. Short names pass through NameByte and code page 437 into a fixed buffer of twelve
 * characters. Long names gather in LongNameSet: Add takes the pieces in disk order, and NameFor
 * then answers for the short entry that follows, matching it by checksum.
 */
#include "engine/fat_dir_entry.h"

#include <array>

#include "base/le.h"
#include "engine/cp437.h"

namespace vt::engine {

namespace {

// Short-name case flags at 0x0C, as Windows NT and mtools write them for all-lower-case names.
constexpr uint8_t kLowerBase = 0x08;
constexpr uint8_t kLowerExtension = 0x10;

// Control characters below 0x1A and " * + , . / : ; < = > ? [ \ ] |
constexpr auto kInvalidNameBytes = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 0x1A; ++b) t[b] = true;
  for (uint8_t b : {0x22, 0x2A, 0x2B, 0x2C, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x5B,
                    0x5C, 0x5D, 0x7C})
    t[b] = true;
  return t;
}();

bool InvalidNameByte(uint8_t b) {
  return kInvalidNameBytes[b];
}

uint8_t NameByte(const uint8_t* e, int i) {
  // A name that really begins with 0xE5 is stored with 0x05, since 0xE5 there marks a deleted
  // entry.
  return i == 0 && e[0] == 0x05 ? uint8_t(kFatEntryDeleted) : e[i];
}

// Appends bytes [from, to) of the name, trimmed of blanks, and returns how many were appended.
int AppendPart(const uint8_t* e, int from, int to, bool lower, ShortName& out) {
  while (to > from && e[to - 1] == ' ') --to;
  while (from < to && NameByte(e, from) == ' ') ++from;
  for (int i = from; i < to; ++i) {
    char16_t c = Cp437ToUnicode(NameByte(e, i));
    out.chars[out.length++] = lower ? base::AsciiLower(c) : c;
  }
  return to - from;
}

}  // namespace

uint32_t EntryStartCluster(const uint8_t* e, bool fat32) {
  uint32_t low = base::Le16(e + 0x1A);
  return fat32 ? (uint32_t(base::Le16(e + 0x14)) << 16) | low : low;
}

bool ShortNameBytesValid(const uint8_t* e) {
  for (int i = 0; i < 11; ++i)
    if (InvalidNameByte(NameByte(e, i))) return false;
  return true;
}

ShortName DecodeShortName(const uint8_t* e) {
  ShortName name;
  AppendPart(e, 0, 8, e[0x0C] & kLowerBase, name);
  // The dot's place is taken before the extension is known, and given back when that turns out
  // blank.
  uint8_t dot = name.length++;
  if (AppendPart(e, 8, 11, e[0x0C] & kLowerExtension, name))
    name.chars[dot] = u'.';
  else
    name.length = dot;
  return name;
}

uint8_t ShortNameChecksum(const uint8_t* e) {
  uint8_t sum = 0;
  // The sum is rotated right by one bit before each byte is added: 0x01 becomes 0x80.
  for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
  return sum;
}

void LongNameSet::Add(const uint8_t* e) {
  int seq = e[0] & 0x3F;
  bool first = e[0] & 0x40;
  if (seq == 0 || seq > kMaxEntries) return Reset();
  if (first) {
    total_ = next_ = seq;
    checksum_ = e[0x0D];
  }
  // After a reset total_ is 0, so the rest of a broken set is refused until the next first entry.
  if (total_ == 0 || seq != next_ || e[0x0D] != checksum_) return Reset();
  static constexpr int kPlaces[kCharsPerEntry] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0E, 0x10,
                                                  0x12, 0x14, 0x16, 0x18, 0x1C, 0x1E};
  // Pieces come last to first: sequence number 2 fills chars_ 13 to 25.
  char16_t* out = chars_ + (seq - 1) * kCharsPerEntry;
  for (int i = 0; i < kCharsPerEntry; ++i) out[i] = base::Le16(e + kPlaces[i]);
  --next_;
}

base::StringView LongNameSet::NameFor(const uint8_t* short_entry) const {
  if (total_ == 0 || next_ != 0 || ShortNameChecksum(short_entry) != checksum_) return {};
  // The view points into chars_, so a later Add may overwrite the name.
  base::StringView name(chars_, size_t(total_) * kCharsPerEntry);
  size_t end = name.find(u'\0');
  if (end != base::StringView::npos) name = name.substr(0, end);
  // Padding belongs after the terminator; a writer that left the terminator out still pads.
  while (!name.empty() && name.back() == 0xFFFF) name.remove_suffix(1);
  return name;
}

}  // namespace vt::engine
