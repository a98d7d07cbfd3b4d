/*
 * Decodes JCL debug data into a TMapFile. ValidHeader checks the data and yields the offsets of
 * three tables and of the words area; each table is then read as steps added to running totals,
 * and NameAt turns name offsets into text. Source names go first because AddPublic looks up the
 * unit segment that holds a symbol. The map's CodeStart and CodeEnd must be set before loading,
 * since table addresses are relative to the code start.
 */
#include "crash/core/jdbg_reader.h"

#include <bit>

#include "base/le.h"
#include "crash/core/mapped_file.h"

namespace vt::crash {

namespace {

constexpr size_t kHeaderSize = 34;
constexpr uint32_t kTableEnd = 0x7FFFFFFF;

struct Header {
  uint32_t source_names, symbols, line_numbers, words;
};

// A table of values in 7-bit groups, low group first; it ends at 0x7FFFFFFF or at the end of
// the data.
class TableReader {
 public:
  // The offset needs no check here: Next tests the position before each byte, so a table placed
  // past the end is simply empty.
  TableReader(std::span<const uint8_t> data, uint32_t offset) : data_(data), pos_(offset) {}
  bool Next(uint32_t& value) {
    value = 0;
    // At most five bytes are taken; of the fifth only the low four bits fit into the value. For
    // example, AC 02 gives 0x2C + (2 << 7) = 300.
    for (unsigned shift = 0; shift < 35; shift += 7) {
      if (pos_ >= data_.size()) return false;
      const uint8_t b = data_[pos_++];
      value |= static_cast<uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value != kTableEnd;
    }
    return false;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

// Codes 1 to 10 are digits, 11 to 36 capitals, 37 to 62 small letters and 63 the underscore. Code
// 0 must be caught by the caller.
char SixBitChar(unsigned code) {
  if (code <= 10) return static_cast<char>('0' + code - 1);
  if (code <= 36) return static_cast<char>('A' + code - 11);
  if (code <= 62) return static_cast<char>('a' + code - 37);
  return '_';
}

// Four characters in three bytes; code 0 ends the name.
std::string SixBitName(std::span<const uint8_t> data, size_t pos, std::string name) {
  while (name.size() < 255) {
    uint8_t b[3] = {};
    // Bytes past the end count as 0, so a cut name ends there.
    for (size_t i = 0; i < 3; ++i) b[i] = pos + i < data.size() ? data[pos + i] : 0;
    // The bytes 0B D3 00 give the codes 11, 12, 13 and 0, which is "ABC".
    const unsigned codes[4] = {
        static_cast<unsigned>(b[0] & 0x3F), static_cast<unsigned>((b[1] << 2 & 0x3F) | b[0] >> 6),
        static_cast<unsigned>((b[2] << 4 & 0x3F) | b[1] >> 4), static_cast<unsigned>(b[2] >> 2)};
    for (unsigned code : codes) {
      if (code == 0 || name.size() >= 255) return name;
      name += SixBitChar(code);
    }
    pos += 3;
    if (pos >= data.size()) return name;
  }
  return name;
}

// Offsets count from 1, and 0 or less means no name. The first byte picks the form: 1 for bytes
// XORed with 0xAA, 2 for a packed name with "@" put before it, anything else for a packed name
// starting right there.
std::string NameAt(std::span<const uint8_t> data, const Header& h, int64_t offset) {
  if (offset < 1) return {};
  const uint64_t pos = uint64_t(h.words) + uint64_t(offset) - 1;
  if (pos >= data.size()) return {};
  if (data[pos] == 1) {
    std::string name;
    // 0xAA stands for itself, as XOR would turn it into 0.
    for (size_t i = pos + 1; i < data.size() && data[i] != 0; ++i)
      name += static_cast<char>(data[i] == 0xAA ? data[i] : data[i] ^ 0xAA);
    return name;
  }
  if (data[pos] == 2) return SixBitName(data, pos + 1, "@");
  return SixBitName(data, pos, {});
}

std::string WithoutPath(std::string name) {
  const size_t slash = name.find_last_of("\\/");
  return slash == name.npos ? name : name.substr(slash + 1);
}

bool ValidHeader(std::span<const uint8_t> d, Header& h) {
  // The multiple of four lets the checksum loop read whole words up to the end.
  if (d.size() <= kHeaderSize || d.size() % 4 != 0) return false;
  if (d[0] != 'J' || d[1] != 'D' || d[2] != 'B' || d[3] != 'G' || d[4] != 1) return false;
  h = {base::Le32(d.data() + 9), base::Le32(d.data() + 13), base::Le32(d.data() + 17),
       base::Le32(d.data() + 21)};
  if (d[33] == 0) return true;
  const uint32_t stored = base::Le32(d.data() + 29);
  uint32_t sum = 0;
  for (size_t i = 0; i < d.size(); i += 4) sum += base::Le32(d.data() + i);
  // The stored sum lies at offset 29, across two words, so it enters sum rotated left by 8 bits.
  // The test holds when stored equals the sum of all words with its own field taken as zero: with
  // 5 stored, sum is 0x505, less 5 is 0x500, rotated right is 5.
  return std::rotr(sum - stored, 8) == stored;
}

void ReadSourceNames(std::span<const uint8_t> d, const Header& h, TMapFile& map) {
  TableReader table(d, h.source_names);
  uint32_t address = 0, name = 0, da = 0, dn = 0;
  while (table.Next(da) && table.Next(dn)) {
    address += da;
    // The totals wrap at 32 bits, so a step of 0xFFFFFFFF moves back by one.
    name += dn;
    map.AddSegment(true, true, false, false, WithoutPath(NameAt(d, h, int32_t(name))), 1, address);
  }
  // Segments enter with length 1 because the table gives only starts. Merging stretches each to
  // the next start and needs them sorted; the last one has no successor and gets the code end.
  map.SortSegments();
  map.MergeSegments(false);
  map.StretchLastSegmentToCodeEnd();
}

void ReadSymbols(std::span<const uint8_t> d, const Header& h, TMapFile& map) {
  TableReader table(d, h.symbols);
  uint32_t address = 0, name = 0, qualifier = 0, da = 0, dn = 0, dq = 0;
  while (table.Next(da) && table.Next(dn) && table.Next(dq)) {
    address += da;
    name += dn;
    qualifier += dq;
    std::string text = NameAt(d, h, int32_t(name));
    if (int32_t(qualifier) > 0) text = NameAt(d, h, int32_t(qualifier)) + "." + text;
    map.AddPublic(true, std::move(text), false, address);
  }
}

void ReadLineNumbers(std::span<const uint8_t> d, const Header& h, TMapFile& map) {
  TableReader table(d, h.line_numbers);
  uint32_t address = 0, line = 0, da = 0, dl = 0;
  while (table.Next(da) && table.Next(dl)) {
    address += da;
    line += dl;
    // Addresses need not rise here, as LoadJdbgData sorts the lines afterwards.
    map.AddLine(static_cast<int32_t>(line), map.CodeStart + address, false);
  }
}

}  // namespace

bool LoadJdbgData(std::span<const uint8_t> data, TMapFile& map) {
  Header h{};
  if (!ValidHeader(data, h)) return false;
  ReadSourceNames(data, h, map);
  ReadSymbols(data, h, map);
  ReadLineNumbers(data, h, map);
  // The lookups by address use binary search and need both lists sorted.
  map.SortPublics();
  map.SortLines();
  return map.Loaded = true;
}

bool LoadJdbgFile(const std::u16string& path, TMapFile& map) {
  const MappedFile file(path);
  return LoadJdbgData(file.Bytes(), map);
}

}  // namespace vt::crash
