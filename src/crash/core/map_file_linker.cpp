/*
 * Reads a linker's text map line by line into a TMapFile, with the current section deciding how a
 * row is read. Headings switch the section; rows are cut at fixed columns counted after the
 * leading blanks, and rows of the wrong shape are skipped. The class table has to come first,
 * because segments, publics and line numbers give their place as group:offset and need its rows to
 * turn that into an address. Finish then sorts and merges what was gathered.
 */
#include "crash/core/map_file_linker.h"

#include <vector>

#include "crash/core/qel_strings.h"

namespace vt::crash {

namespace {

struct ClassRow {
  uint64_t start = 0, length = 0;
  std::string name;
  bool is_code = true;
  uint64_t group_start = 0;  // from its area's start
};

enum class Mode { kNone, kClasses, kSegments, kPublics, kLines };

// The character at a column counted from 1; 0 past the end.
char At(std::string_view line, size_t column) {
  return column >= 1 && column <= line.size() ? line[column - 1] : '\0';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hexadecimal number in columns [first, last]; false unless every one is a digit.
bool HexField(std::string_view line, size_t first, size_t last, uint64_t& out) {
  // On failure out may hold a partial value, so callers use it only after true. They pass at most
  // eight columns, which fits 64 bits.
  if (first < 1 || last > line.size() || first > last) return false;
  out = 0;
  for (size_t c = first; c <= last; ++c) {
    const int v = HexValue(line[c - 1]);
    if (v < 0) return false;
    out = out << 4 | static_cast<uint64_t>(v);
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

class MapParser {
 public:
  explicit MapParser(TMapFile& map) : map_(map) {}

  void Line(std::string_view raw) {
    std::string_view line = raw;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) {
      blank_seen_ = true;
      return;
    }
    if (Heading(line)) return;
    switch (mode_) {
      case Mode::kClasses:
        ClassLine(line);
        break;
      case Mode::kSegments:
        SegmentLine(line);
        break;
      case Mode::kPublics:
        PublicLine(line);
        break;
      case Mode::kLines:
        LineNumbers(line);
        break;
      case Mode::kNone:
        break;
    }
  }

  bool Finish() {
    CloseClasses();
    map_.SortSegments();
    map_.MergeSegments(true);
    map_.SortPublics();
    return !rows_.empty();
  }

 private:
  bool Heading(std::string_view line) {
    if (line.starts_with("Start") && line.find("Length") != line.npos &&
        line.find("Class") != line.npos) {
      return Enter(Mode::kClasses);
    }
    if (line.find("Detailed map of segments") != line.npos) return Enter(Mode::kSegments);
    if (line.find("Publics by Value") != line.npos) return Enter(Mode::kPublics);
    if (line.find("Publics by Name") != line.npos) return Enter(Mode::kNone);
    if (line.starts_with("Line numbers for ")) {
      const size_t open = line.find('(');
      if (open != line.npos && line.find(')', open) != line.npos) {
        // The first line added after this heading goes to AddLine with must_rise false, the ones
        // after it with true.
        first_line_ = true;
        return Enter(Mode::kLines);
      }
    }
    if (line.starts_with("Program entry point at ")) {
      uint64_t entry = 0;
      // Columns 24 to 27 hold the group, which is not read: the offset counts from CodeStart.
      // 0001:00001234 with CodeStart 0x401000 gives 0x402234.
      if (line.size() >= 35 && At(line, 28) == ':' && HexField(line, 29, 36, entry))
        map_.EntryAddress = entry + map_.CodeStart;
      return Enter(Mode::kNone);
    }
    // After a blank line, a line that is no row of the section ends it.
    if (blank_seen_ && !RowShaped(line)) return Enter(Mode::kNone);
    blank_seen_ = false;
    return false;
  }

  bool Enter(Mode mode) {
    if (mode_ == Mode::kClasses) CloseClasses();
    mode_ = mode;
    blank_seen_ = false;
    return true;
  }

  bool RowShaped(std::string_view line) const {
    if (mode_ == Mode::kLines) return line.find(':') != line.npos;
    return At(line, 5) == ':';
  }

  void ClassLine(std::string_view line) {
    if (closed_ || At(line, 5) != ':' || At(line, 14) != ' ' || At(line, 23) != 'H') return;
    uint64_t group = 0;
    ClassRow row;
    if (!HexField(line, 1, 4, group) || !HexField(line, 6, 13, row.start) ||
        !HexField(line, 15, 22, row.length))
      return;
    // Groups must count up 1, 2, 3 without a gap, since Group later uses the number as an index; a
    // row out of turn is dropped.
    if (group != raw_rows_.size() + 1) return;
    row.name = std::string(Trimmed(line.size() >= 25 ? line.substr(24, 23) : std::string_view()));
    raw_rows_.push_back(std::move(row));
  }

  // Code rows run up to the first data row, each area measured from its first row's start.
  void CloseClasses() {
    // Takes effect once: after it the table is fixed and further class rows are ignored. For .text
    // at 0x401000, .itext at 0x402000, .data at 0x403000 and .bss at 0x404000 the group starts
    // become 0, 0x1000, 0 and 0x1000.
    if (closed_ || raw_rows_.empty()) return;
    closed_ = true;
    bool code = true;
    uint64_t base = raw_rows_[0].start;
    for (ClassRow row : raw_rows_) {
      if (code && row.name.find("data") != std::string::npos) {
        code = false;
        base = row.start;
      }
      // A start below the area's, such as 0, ends the table. Stopping instead of skipping keeps
      // group n at rows_[n - 1].
      if (row.start < base) break;
      row.is_code = code;
      row.group_start = row.start - base;
      rows_.push_back(std::move(row));
    }
  }

  const ClassRow* Group(std::string_view line) {
    CloseClasses();
    uint64_t group = 0;
    if (!HexField(line, 1, 4, group) || group < 1 || group > rows_.size()) return nullptr;
    return &rows_[group - 1];
  }

  void SegmentLine(std::string_view line) {
    if (line.size() <= 72 || At(line, 5) != ':' || At(line, 14) != ' ' || At(line, 23) != ' ' ||
        At(line, 24) != 'C' || At(line, 25) != '=')
      return;
    const ClassRow* group = Group(line);
    uint64_t offset = 0, length = 0;
    if (group == nullptr || !HexField(line, 6, 13, offset) || !HexField(line, 15, 22, length))
      return;
    std::string_view cut = line.substr(0, line.find_last_of(' '));
    while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
    const size_t mark = cut.find_last_of("=\\|");
    const std::string name(mark == cut.npos ? cut : cut.substr(mark + 1));
    map_.AddSegment(group->is_code, true, false, true, name, length, offset + group->group_start);
  }

  void PublicLine(std::string_view line) {
    if (line.size() <= 13 || At(line, 5) != ':') return;
    if (line.back() == ')') {
      const size_t open = line.find_last_of('(');
      if (open != line.npos) line = line.substr(0, open);
    }
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    const size_t blank = line.find_last_of(' ');
    // The name must begin behind the offset's last column, 13; a last blank before that means
    // there is no name.
    if (blank == line.npos || blank + 1 <= 13) return;
    const ClassRow* group = Group(line);
    uint64_t offset = 0;
    if (group == nullptr || !HexField(line, 6, 13, offset)) return;
    map_.AddPublic(group->is_code, std::string(line.substr(blank + 1)), false,
                   offset + group->group_start);
  }

  // Groups of "line group:offset" side by side; a malformed group ends the line.
  void LineNumbers(std::string_view line) {
    size_t pos = 0;
    while (pos < line.size()) {
      const size_t colon = line.find(':', pos);
      // A blank and four group digits stand before each colon, eight offset digits after it. In
      // "12 0001:00000010 13 0001:00000018" the first colon is at index 7, the number is 12 and
      // the next group is sought from index 16.
      if (colon == line.npos || colon < 5 || line.size() - colon - 1 < 8 || line[colon - 5] != ' ')
        return;
      uint64_t group = 0, offset = 0;
      const std::string_view number = Trimmed(line.substr(pos, colon - 5 - pos));
      if (number.empty() || !HexField(line, colon - 3, colon, group) ||
          !HexField(line, colon + 2, colon + 9, offset))
        return;
      int64_t value = 0;
      for (char c : number) {
        // Checked before multiplying, the limit keeps the result at or below 1000000009, which
        // fits int32_t.
        if (c < '0' || c > '9' || value > 100000000) return;
        value = value * 10 + (c - '0');
      }
      pos = colon + 9;
      CloseClasses();
      // Lines of data groups are dropped, but the rest of the row is still read.
      if (group < 1 || group > rows_.size() || !rows_[group - 1].is_code) continue;
      // Segments and publics are passed on measured from their area's start; here CodeStart is
      // added as well: offset 0x10 in a group starting at 0x1000 with CodeStart 0x401000 gives
      // 0x402010.
      map_.AddLine(static_cast<int32_t>(value),
                   offset + rows_[group - 1].group_start + map_.CodeStart, !first_line_);
      first_line_ = false;
    }
  }

  TMapFile& map_;
  Mode mode_ = Mode::kNone;
  bool blank_seen_ = false;
  bool closed_ = false;
  bool first_line_ = false;
  std::vector<ClassRow> raw_rows_;
  std::vector<ClassRow> rows_;
};

}  // namespace

bool ParseLinkerMapFile(TMapFile& map, std::string_view text) {
  MapParser parser(map);
  size_t start = 0;
  while (start <= text.size()) {
    // Only CR LF ends a line. The last piece needs no line end, and a text that ends in one yields
    // a final empty line, which only marks a blank.
    size_t end = text.find("\r\n", start);
    if (end == text.npos) end = text.size();
    parser.Line(text.substr(start, end - start));
    start = end + 2;
  }
  return parser.Finish();
}

}  // namespace vt::crash
