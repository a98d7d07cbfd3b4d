/*
 * Reads TD32 debug data into a `TMapFile`. LoadTd32Info picks the file, PeDebugData finds the data
 * inside a PE image, and Td32Load checks the signature and runs a Td32Reader, which first collects
 * the directory entries and then handles them type by type. Fields are read through Block, which
 * answers 0 outside its data, so damaged input mostly shows up as empty or skipped records. Names
 * are stored once in a list and referred to by number.
 */
#include "crash/core/td32_reader.h"

#include <vector>

#include "base/le.h"
#include "crash/core/mapped_file.h"
#include "crash/core/module_paths.h"

namespace vt::crash {

namespace {

constexpr uint64_t kFileTimeDay = 864'000'000'000ull;
// Limits the walk when the directories' links form a loop.
constexpr size_t kMaxDirectories = 64;

// Bounded little-endian fields of one block of the data.
class Block {
 public:
  Block(std::span<const uint8_t> data, uint64_t offset, uint64_t size) {
    // The size is compared with what is left after the offset, as offset + size could overflow. A
    // block that does not fit stays empty, and its fields all read as 0.
    if (offset <= data.size() && size <= data.size() - offset) d_ = data.subspan(offset, size);
  }
  explicit Block(std::span<const uint8_t> data) : d_(data) {}
  bool Has(uint64_t at, uint64_t n) const { return at <= d_.size() && n <= d_.size() - at; }
  uint16_t U16(uint64_t at) const { return Has(at, 2) ? base::Le16(d_.data() + at) : 0; }
  uint32_t U32(uint64_t at) const { return Has(at, 4) ? base::Le32(d_.data() + at) : 0; }
  size_t Size() const { return d_.size(); }
  std::span<const uint8_t> Bytes() const { return d_; }

 private:
  std::span<const uint8_t> d_;
};

struct DirectoryEntry {
  uint16_t type;
  uint32_t offset, size;
};

std::string WithoutPath(std::string name) {
  const size_t slash = name.find_last_of("\\/");
  return slash == name.npos ? name : name.substr(slash + 1);
}

// Keeps a view of the data and a reference to the map, so both must outlive it. ReadDirectories
// has to come before Read, which works from the entries it collects.
class Td32Reader {
 public:
  Td32Reader(std::span<const uint8_t> data, const Td32Groups& groups, TMapFile& map)
      : data_(data), groups_(groups), map_(map) {}

  bool ReadDirectories() {
    Block all(data_);
    uint64_t dir = all.U32(4);
    for (size_t n = 0; dir != 0 && n < kMaxDirectories; ++n) {
      const uint16_t header = all.U16(dir), entry_size = all.U16(dir + 2);
      const uint32_t count = all.U32(dir + 4);
      // A broken link in the chain still counts as success if earlier directories gave entries.
      if (!all.Has(dir, 12) || entry_size < 12) return !entries_.empty();
      for (uint64_t i = 0; i < count; ++i) {
        // The stored entry size is the stride, so longer entries are stepped over correctly. A
        // directory at 0x100 with a 16-byte header and 12-byte entries has its third entry at
        // 0x128.
        const uint64_t at = dir + header + i * entry_size;
        if (!all.Has(at, 12)) break;
        entries_.push_back({all.U16(at), all.U32(at + 4), all.U32(at + 8)});
      }
      dir = all.U32(dir + 8);
    }
    return true;
  }

  void Read() {
    // Names come first because the later passes look them up by number. One pass for each type
    // makes the order of entries in the file irrelevant.
    ForType(0x130, [&](const Block& b) { ReadNames(b); });
    ForType(0x120, [&](const Block& b) { ReadModule(b); });
    ForType(0x127, [&](const Block& b) { ReadSourceModule(b); });
    map_.SortSegments();
    map_.MergeSegments(true);
    ForType(0x125, [&](const Block& b) { ReadSymbols(b, 4); });
    ForType(0x129, [&](const Block& b) { ReadSymbols(b, 32); });
    map_.SortPublics();
    map_.MergeSegments(false);
  }

 private:
  template <class F>
  void ForType(uint16_t type, F&& read) {
    for (const DirectoryEntry& e : entries_)
      if (e.type == type) read(Block(data_, e.offset, e.size));
  }

  void ReadNames(const Block& b) {
    const uint32_t count = b.U32(0);
    uint64_t at = 4;
    for (uint32_t i = 0; i < count && b.Has(at, 1); ++i) {
      const uint8_t len = b.Bytes()[at];
      if (!b.Has(at + 1, len)) break;
      names_.emplace_back(reinterpret_cast<const char*>(b.Bytes().data() + at + 1), len);
      // Steps over the length byte, the name and one byte behind it: a 5-character name at 4 puts
      // the next at 11. The numbering runs on across several name blocks.
      at += 1u + len + 1u;
    }
  }

  // Numbers start at 1; 0 and numbers past the list give an empty name.
  std::string Name(uint32_t index) const {
    return index >= 1 && index <= names_.size() ? names_[index - 1] : std::string();
  }

  uint64_t Shift(uint16_t segment) const {
    return groups_.code_groups == 3 && segment == 2 ? groups_.shift : 0;
  }

  void ReadModule(const Block& b) {
    const std::string unit = WithoutPath(Name(b.U32(8)));
    const uint16_t count = b.U16(4);
    bool data_taken = false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = 28 + uint64_t(i) * 12;
      if (!b.Has(at, 12)) break;
      const uint16_t segment = b.U16(at);
      const uint32_t offset = b.U32(at + 4), size = b.U32(at + 8);
      if (size == 0) continue;
      const bool code = segment == 1;
      // Only the first data range of a module is taken. Empty ranges are skipped before this test,
      // so they do not use up that one place.
      if (!code && data_taken) continue;
      data_taken = data_taken || !code;
      map_.AddSegment(code, true, true, true, unit, size, offset);
    }
  }

  void ReadSourceModule(const Block& b) {
    const uint16_t files = b.U16(0);
    for (uint32_t f = 0; f < files; ++f) {
      const uint32_t file_at = b.U32(4 + uint64_t(f) * 4);
      if (!b.Has(4 + uint64_t(f) * 4, 4)) break;
      ReadFileBlock(b, file_at);
    }
  }

  void ReadFileBlock(const Block& b, uint64_t at) {
    const uint16_t blocks = b.U16(at);
    const std::string name = WithoutPath(Name(b.U32(at + 4)));
    bool any = false;
    uint64_t first = 0, last = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
      const uint64_t offset_at = at + 8 + uint64_t(i) * 4;
      if (!b.Has(offset_at, 4)) break;
      const uint64_t lb = b.U32(offset_at);
      const uint16_t segment = b.U16(lb), pairs = b.U16(lb + 2);
      // The offsets come first as u32, then the line numbers as u16. With 3 pairs the offsets
      // start at lb + 4 and the lines at lb + 16, 22 bytes in all. A table that does not fit is
      // skipped and the next one is still read.
      if (!b.Has(lb, 4 + uint64_t(pairs) * 6)) continue;
      for (uint32_t p = 0; p < pairs; ++p) {
        const uint64_t address = map_.CodeStart + b.U32(lb + 4 + uint64_t(p) * 4) + Shift(segment);
        const uint16_t line = b.U16(lb + 4 + uint64_t(pairs) * 4 + uint64_t(p) * 2);
        map_.AddLine(line, address, false);
        if (!any) first = address;
        last = address;
        any = true;
      }
    }
    // The range runs from the first pair read to the last, so 0x401000 and 0x401050 give a length
    // of 0x50. The comparison keeps the unsigned difference from wrapping. `first` already
    // includes CodeStart, unlike the plain offsets ReadModule passes.
    if (any && !name.empty() && last >= first)
      map_.AddSegment(true, false, true, true, name, last - first, first);
  }

  void ReadSymbols(const Block& b, uint64_t skip) {
    uint64_t at = skip;
    while (b.Has(at, 4)) {
      const uint16_t length = b.U16(at), type = b.U16(at + 2);
      if (length == 0) break;
      // The length does not count its own two bytes, hence the + 2. A record running past the end
      // becomes an empty block, so its name number reads as 0 and Symbol drops it.
      Symbol(Block(b.Bytes(), at, uint64_t(length) + 2), length, type);
      at += uint64_t(length) + 2;
    }
  }

  void Symbol(const Block& r, uint16_t length, uint16_t type) {
    bool code = true;
    uint32_t name = 0, offset = 0;
    // The minimum length for each type makes sure the fields read lie within the record: the name
    // at 40 ends at byte 44, and a record of length 44 has 46 bytes.
    if ((type == 0x204 || type == 0x205) && length >= 44) {
      name = r.U32(40), offset = r.U32(28);
    } else if (type == 0x20 && length > 25) {
      name = r.U32(12), offset = r.U32(20);
    } else if ((type == 0x201 || type == 0x202) && length >= 20) {
      code = false, name = r.U32(16), offset = r.U32(4);
    } else if (type == 0x21 && length > 23) {
      code = false, name = r.U32(12), offset = r.U32(20);
    } else {
      return;
    }
    if (name == 0) return;
    map_.AddPublic(code, Name(name), true, offset);
  }

  std::span<const uint8_t> data_;
  Td32Groups groups_;
  TMapFile& map_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::string> names_;
};

// A PE file carries its TD32 data where the debug directory in its last section points.
std::span<const uint8_t> PeDebugData(std::span<const uint8_t> file) {
  // A file that is not PE is returned whole, since a ".tds" file starts directly with the data. A
  // PE file without usable debug data gives an empty span, which Td32Load refuses as too short.
  Block f(file);
  if (f.Size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return file;
  const uint64_t pe = f.U32(0x3C);
  if (f.U32(pe) != 0x4550) return file;
  const uint16_t sections = f.U16(pe + 6), optional_size = f.U16(pe + 20);
  const uint64_t opt = pe + 24;
  const uint16_t magic = f.U16(opt);
  // The data directories start at 112 in a PE32+ optional header and at 96 otherwise; debug is
  // number 6, at 8 bytes each.
  const uint64_t dirs = opt + (magic == 0x20B ? 112 : 96);
  const uint32_t debug_rva = f.U32(dirs + 6 * 8);
  if (sections == 0 || debug_rva == 0) return {};
  // Section headers take 40 bytes each and follow the optional header. With `opt` at 0x98, an
  // optional size of 0xE0 and 5 sections, the last one is at 0x218.
  const uint64_t last = opt + optional_size + uint64_t(sections - 1) * 40;
  // The debug directory must start exactly where the last section does, which lets that section's
  // file offset serve as the directory's.
  if (!f.Has(last, 40) || f.U32(last + 12) != debug_rva) return {};
  const uint64_t directory = f.U32(last + 20);
  if (!f.Has(directory, 28)) return {};
  const uint64_t at = f.U32(directory + 24);
  return at < file.size() ? file.subspan(at) : std::span<const uint8_t>();
}

bool EndsWithTds(const std::u16string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, u".tds") == 0;
}

}  // namespace

bool Td32Load(std::span<const uint8_t> data, bool embedded, const Td32Groups& groups,
              TMapFile& map) {
  if (data.size() < 8) return false;
  const bool fb09 = data[0] == 'F' && data[1] == 'B' && data[2] == '0' && data[3] == '9';
  const bool fb0a = data[0] == 'F' && data[1] == 'B' && data[2] == '0' && data[3] == 'A';
  // FB0A is accepted in both modes, FB09 only when `embedded` is false.
  if (!(fb0a || (fb09 && !embedded))) return false;
  map.LastSegmentIndex[0] = map.LastSegmentIndex[1] = -1;
  Td32Reader reader(data, groups, map);
  if (!reader.ReadDirectories()) return false;
  reader.Read();
  return map.Loaded = true;
}

bool IsTdsOlderThanMap(const std::u16string& tds_path, const std::u16string& map_path) {
  const uint64_t map_time = FileWriteTime(map_path);
  // Times are compared by whole days, so a ".tds" written hours before the map on the same day is
  // still used. A missing map, with time 0, makes nothing older.
  return map_time != 0 && FileWriteTime(tds_path) / kFileTimeDay < map_time / kFileTimeDay;
}

bool LoadTd32Info(bool embedded, TMapFile& map) {
  if (map.InfoBasePath.empty()) return false;
  const std::u16string base = StripExtension(map.InfoBasePath);
  std::u16string path = base + u".tds";
  // Without a ".tds" beside it, the module file itself is searched for the data.
  if (EndsWithTds(map.InfoBasePath) || FileWriteTime(path) == 0) path = map.InfoBasePath;
  if (EndsWithTds(path) && IsTdsOlderThanMap(path, base + u".map")) return false;
  // The mapping must stay open until Td32Load returns, because the reader works on views into it.
  const MappedFile file(path);
  return Td32Load(PeDebugData(file.Bytes()), embedded, Td32Groups{}, map);
}

}  // namespace vt::crash
