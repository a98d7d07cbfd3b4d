// The symbol information of one loaded module: its units (address ranges named after source
// files), its functions and its line numbers, with the lookups the report asks for. Filled by
// the readers in map_file_*.cpp, symbol_data_*.cpp, jdbg_reader.cpp and td32_reader.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::crash {

// One unit's address range.
struct MapSegment {
  bool Found = false;  // true in every stored entry; a lookup that matches nothing returns false
  bool IsCode = false;
  uint64_t Start = 0;  // absolute address
  uint64_t Length = 0;
  std::string Name;       // UTF-8
  bool HasLines = false;  // a minimal resource: the full symbol file has line numbers
};

struct MapPublic {
  bool Found = false;
  bool IsCode = false;
  std::string Name;
  uint64_t Address = 0;
};

struct MapLine {
  int32_t Line = 0;
  uint64_t Address = 0;
};

class TMapFile {
 public:
  // An empty, not loaded object; the readers fill it. The module's own sources are read by
  // LoadModuleMapFile (map_file_sources.h).
  TMapFile() = default;
  explicit TMapFile(bool skip_data) : SkipData(skip_data) {}

  bool SkipData = false;
  std::vector<MapSegment> Segments;
  std::vector<MapPublic> Publics;
  std::vector<MapLine> Lines;
  uint64_t EntryAddress = 0;
  uint64_t DataStart = 0, DataEnd = 0;
  uint64_t ModuleHandle = 0;
  bool Loaded = false;
  uint64_t CodeStart = 0, CodeEnd = 0;  // CodeEnd 0: unknown
  std::u16string ModulePath;
  std::u16string InfoBasePath;
  std::string MinInfoId;
  int32_t LastSegmentIndex[2] = {-1, -1};  // [0] data, [1] code

  void AddSegment(bool is_code, bool relative, bool sorted, bool merge, std::string name,
                  uint64_t length, uint64_t start);
  void AddPublic(bool is_code, std::string name, bool open_segment, uint64_t address);
  void AddLine(int32_t line, uint64_t address, bool must_rise);

  void SortSegments();
  void SortPublics();
  void SortLines();
  void MergeSegments(bool strict);
  // Makes the last code segment end at CodeEnd when that is known and lies beyond its start.
  void StretchLastSegmentToCodeEnd();

  MapSegment SegmentAtAddress(bool is_code, uint64_t address) const;
  MapPublic PublicAtAddress(uint64_t address) const;
  // The line number at the address (0 none, -1 lines exist only in the full symbol file);
  // next_address receives where the next line starts.
  int32_t LineAtAddress(uint64_t address, uint64_t& next_address) const;
  uint64_t FindPublicByName(bool is_code, const std::string& unit, const std::string& name,
                            bool case_sensitive) const;

 private:
  int SegmentIndexAt(bool is_code, uint64_t address) const;
  void InsertSorted(MapSegment seg, bool track);
};

// Segment order: code before data, then ascending start, for equal starts the longer first.
bool SegmentBefore(const MapSegment& a, const MapSegment& b);

}  // namespace vt::crash
