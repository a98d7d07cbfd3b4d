/*
 * Holds a module's segments (units), publics and line numbers, and answers which of them an
 * address belongs to. Loaders fill the lists through the Add methods, sort and merge them, then
 * set Loaded; before that, the public lookups by address or name answer with empty results.
 * LastSegmentIndex remembers, separately for data (0) and code (1), the segment that growing and
 * merging work on. PublicAtAddress and LineAtAddress rely on lists sorted by address, while
 * segments are searched one by one.
 */
#include "crash/core/map_file.h"

#include <algorithm>

#include "crash/core/qel_strings.h"
#include "crash/core/undecorate.h"

namespace vt::crash {

namespace {

// The end is exclusive: the first address after the segment.
uint64_t SegmentEnd(const MapSegment& s) {
  return s.Start + s.Length;
}

bool StartsWithDotted(const std::string& name, const std::string& prefix) {
  return !prefix.empty() && name.size() > prefix.size() && name[prefix.size()] == '.' &&
         EqualsNoCaseA(std::string_view(name).substr(0, prefix.size()), prefix);
}

// "Unit.pas" and "Main.dpr" name the unit without their extension.
void CutUnitExtension(std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return;
  const std::string_view ext = std::string_view(name).substr(name.size() - 3);
  if (EqualsNoCaseA(ext, "pas") || EqualsNoCaseA(ext, "dpr")) name.resize(name.size() - 4);
}

// A compiler-made name: "@$x" and "$" at its fifth character.
bool IsGeneratedName(const std::string& name) {
  return name.size() > 5 && name[0] == '@' && name[1] == '$' && name[2] == 'x' && name[4] == '$';
}

}  // namespace

// Code comes before data, then the lower start, then the longer range. MergeSegments relies on the
// longer one being first among equal starts.
bool SegmentBefore(const MapSegment& a, const MapSegment& b) {
  if (a.IsCode != b.IsCode) return a.IsCode;
  if (a.Start != b.Start) return a.Start < b.Start;
  return a.Length > b.Length;
}

// Segments must already be in SegmentBefore order, or the binary search finds a wrong place.
void TMapFile::InsertSorted(MapSegment seg, bool track) {
  const auto at = std::upper_bound(Segments.begin(), Segments.end(), seg, SegmentBefore);
  const int index = static_cast<int>(at - Segments.begin());
  const int kind = seg.IsCode ? 1 : 0;
  Segments.insert(at, std::move(seg));
  // The entry of the other kind moves up when it lay behind the new one.
  if (LastSegmentIndex[1 - kind] >= index) ++LastSegmentIndex[1 - kind];
  if (track) LastSegmentIndex[kind] = index;
}

// With merge, a piece that continues the last segment of its kind under the same name extends it.
// Sorting on insertion happens only together with merge; otherwise the segment is appended, and
// the caller has to sort later.
void TMapFile::AddSegment(bool is_code, bool relative, bool sorted, bool merge, std::string name,
                          uint64_t length, uint64_t start) {
  if (SkipData && !is_code) return;
  CutUnitExtension(name);
  if (relative) start += is_code ? CodeStart : DataStart;
  const int kind = is_code ? 1 : 0;
  const int last = LastSegmentIndex[kind];
  if (merge && last >= 0 && last < static_cast<int>(Segments.size())) {
    MapSegment& prev = Segments[last];
    // A gap of up to two bytes is bridged: after a segment ending at 0x1010, a piece from 0x1012
    // joins it, but one from 0x1013 does not.
    if (prev.Name == name && start >= prev.Start && start <= SegmentEnd(prev) + 2) {
      // The maximum keeps the old end when the new piece lies wholly inside.
      prev.Length = std::max(SegmentEnd(prev), start + length) - prev.Start;
      return;
    }
  }
  MapSegment seg{true, is_code, start, length, std::move(name), false};
  if (merge && sorted) {
    InsertSorted(std::move(seg), true);
    return;
  }
  Segments.push_back(std::move(seg));
  if (merge) LastSegmentIndex[kind] = static_cast<int>(Segments.size()) - 1;
}

// The address is always relative to the code or data start, unlike in AddSegment. The name is
// stored without its unit when a known segment holds the address. With open_segment, publics also
// build the segments: each one stretches the last segment up to itself and may open a new one.
void TMapFile::AddPublic(bool is_code, std::string name, bool open_segment, uint64_t address) {
  if (SkipData && !is_code) return;
  if (IsGeneratedName(name)) return;
  std::string qualifier;
  UndecorateNameA(name, qualifier);
  // "@@Unit@Name" (a unit's start-up and close-down code) leaves its second "@" on the unit.
  if (name.starts_with("@@")) name.erase(0, 2);
  while (qualifier.starts_with("@")) qualifier.erase(0, 1);
  address += is_code ? CodeStart : DataStart;
  const int held = SegmentIndexAt(is_code, address);
  if (held >= 0) {
    // This reference points into Segments, so no segment may be added while it is in use.
    const std::string& unit = Segments[held].Name;
    if (qualifier.empty() && StartsWithDotted(name, unit)) {
      name.erase(0, unit.size() + 1);
      qualifier = unit;
    }
    if (name == unit) name = "initialization";
    // With unit "Forms", qualifier "Forms.TForm" and name "Click", the name grows to
    // "Forms.TForm.Click" and is cut to "TForm.Click". A qualifier equal to the unit is dropped.
    if (!qualifier.empty() && !EqualsNoCaseA(qualifier, unit)) {
      name = qualifier + "." + name;
      if (StartsWithDotted(name, unit)) name.erase(0, unit.size() + 1);
    }
  }
  Publics.push_back({true, is_code, name, address});
  if (!open_segment) return;
  const int kind = is_code ? 1 : 0;
  const int last = LastSegmentIndex[kind];
  const bool has_last = last >= 0 && last < static_cast<int>(Segments.size());
  // Suppose U starts at 0x1000 with length 1. A public of U at 0x1040 makes its length 0x40; one
  // of V at 0x1080 makes it 0x80, and V opens there with length 1.
  if (has_last && SegmentEnd(Segments[last]) < address) {
    uint64_t end = address;
    const size_t next = static_cast<size_t>(last) + 1;
    // Growth stops at the following segment of the same kind, so the two do not overlap.
    if (next < Segments.size() && Segments[next].IsCode == is_code)
      end = std::min(end, Segments[next].Start);
    if (end > SegmentEnd(Segments[last])) Segments[last].Length = end - Segments[last].Start;
  }
  if (held < 0 && !(has_last && Segments[last].Name == qualifier))
    AddSegment(is_code, false, true, true, qualifier, 1, address);
}

void TMapFile::AddLine(int32_t line, uint64_t address, bool must_rise) {
  // Equal addresses are dropped too, so the first line given for an address wins and the list
  // stays sorted.
  if (must_rise && !Lines.empty() && address <= Lines.back().Address) return;
  Lines.push_back({line, address});
}

void TMapFile::SortSegments() {
  std::stable_sort(Segments.begin(), Segments.end(), SegmentBefore);
}

void TMapFile::SortPublics() {
  // Stability matters for equal addresses: they keep the order of adding, and PublicAtAddress
  // picks the last of them.
  std::stable_sort(Publics.begin(), Publics.end(),
                   [](const MapPublic& a, const MapPublic& b) { return a.Address < b.Address; });
}

void TMapFile::SortLines() {
  std::stable_sort(Lines.begin(), Lines.end(),
                   [](const MapLine& a, const MapLine& b) { return a.Address < b.Address; });
}

// Needs sorted segments. Without strict, a segment is stretched over the gap to the next one of
// its kind; with strict, only touching or overlapping ones are adjusted. For 0x1000 with length
// 0x10 and a next start of 0x1040, the length becomes 0x40 or stays 0x10.
void TMapFile::MergeSegments(bool strict) {
  std::vector<MapSegment> out;
  out.reserve(Segments.size());
  for (size_t i = 0; i < Segments.size(); ++i) {
    MapSegment cur = Segments[i];
    if (cur.Length == 0) continue;
    if (i + 1 < Segments.size()) {
      MapSegment& next = Segments[i + 1];
      if (next.Start == cur.Start && next.IsCode == cur.IsCode) {
        // Two ranges from one start: the longer one (sorted first) stands for both.
        if (next.Length < cur.Length) next = cur;
        continue;
      }
      if (next.IsCode == cur.IsCode && (!strict || SegmentEnd(cur) >= next.Start)) {
        cur.Length = next.Start - cur.Start;
        if (EqualsNoCaseA(cur.Name, next.Name)) {
          // The joined range is carried in next and cur is not output, so a run of equal names
          // folds into its last entry.
          next.Length = SegmentEnd(next) - cur.Start;
          next.Start = cur.Start;
          next.Name = cur.Name;
          next.HasLines = next.HasLines || cur.HasLines;
          continue;
        }
      }
    }
    out.push_back(std::move(cur));
  }
  Segments = std::move(out);
  // The old positions no longer hold, so the next merging AddSegment starts a new segment.
  LastSegmentIndex[0] = LastSegmentIndex[1] = -1;
}

// Searches from the back because data segments sort behind the code. A CodeEnd of 0 means it is
// not known.
void TMapFile::StretchLastSegmentToCodeEnd() {
  if (CodeEnd == 0) return;
  for (size_t i = Segments.size(); i-- > 0;) {
    if (!Segments[i].IsCode) continue;
    if (CodeEnd > Segments[i].Start) Segments[i].Length = CodeEnd - Segments[i].Start;
    return;
  }
}

int TMapFile::SegmentIndexAt(bool is_code, uint64_t address) const {
  for (size_t i = 0; i < Segments.size(); ++i) {
    const MapSegment& s = Segments[i];
    // Subtracting the start, once the address is known not to lie below it, avoids an overflow of
    // start plus length.
    if (s.IsCode == is_code && address >= s.Start && address - s.Start < s.Length)
      return static_cast<int>(i);
  }
  return -1;
}

MapSegment TMapFile::SegmentAtAddress(bool is_code, uint64_t address) const {
  if (!Loaded) return {};
  const int i = SegmentIndexAt(is_code, address);
  return i < 0 ? MapSegment{} : Segments[i];
}

// A public has no size, so the nearest one at or below the address is taken however far away it
// is, except past the code end after the last one.
MapPublic TMapFile::PublicAtAddress(uint64_t address) const {
  if (!Loaded) return {};
  const auto after = std::upper_bound(Publics.begin(), Publics.end(), address,
                                      [](uint64_t a, const MapPublic& p) { return a < p.Address; });
  if (after == Publics.begin()) return {};
  if (after == Publics.end() && CodeEnd != 0 && address >= CodeEnd) return {};
  return *(after - 1);
}

// Returns 0 when no line is known and -1 when no lines are held although the segment is marked as
// having them. next_address is left unset by the returns before its first assignment.
int32_t TMapFile::LineAtAddress(uint64_t address, uint64_t& next_address) const {
  if (!Loaded) return 0;
  if (Lines.empty()) return SegmentAtAddress(true, address).HasLines ? -1 : 0;
  next_address = address + 1;
  const auto after = std::upper_bound(Lines.begin(), Lines.end(), address,
                                      [](uint64_t a, const MapLine& l) { return a < l.Address; });
  if (after == Lines.begin()) return 0;
  if (after == Lines.end() && CodeEnd != 0 && address >= CodeEnd) return 0;
  const MapLine& line = *(after - 1);
  const MapSegment seg = SegmentAtAddress(true, address);
  // The line must start in the segment that holds the address; otherwise a unit without line
  // numbers would show the last line of the unit before it.
  if (!seg.Found || line.Address < seg.Start || line.Address > SegmentEnd(seg)) return 0;
  // With lines at 0x1000 and 0x1008, the address 0x1003 gets the first line and 0x1008 as the next
  // address.
  if (after != Lines.end()) next_address = after->Address;
  return line.Line;
}

// Returns 0 when nothing matches. A unit given without a dot is tried again with C and C++
// extensions.
uint64_t TMapFile::FindPublicByName(bool is_code, const std::string& unit, const std::string& name,
                                    bool case_sensitive) const {
  if (!Loaded) return 0;
  for (const MapSegment& s : Segments) {
    if (s.IsCode != is_code || !EqualsNoCaseA(s.Name, unit)) continue;
    for (const MapPublic& p : Publics) {
      if (p.IsCode != is_code || p.Address < s.Start || p.Address > SegmentEnd(s)) continue;
      if (case_sensitive ? p.Name == name : EqualsNoCaseA(p.Name, name)) return p.Address;
    }
  }
  // Also ends the recursion: the names tried below contain a dot, so they go one level deep.
  if (unit.find('.') != std::string::npos) return 0;
  for (const char* ext : {".cpp", ".h", ".c"}) {
    if (uint64_t found = FindPublicByName(is_code, unit + ext, name, case_sensitive)) return found;
  }
  return 0;
}

}  // namespace vt::crash
