// A module's symbol map: adding, merging and looking up units, functions and lines, and the
// linker map text.
#include "crash/core/map_file.h"

#include <gtest/gtest.h>

#include "crash/core/map_file_cache.h"
#include "crash/core/map_file_linker.h"

namespace vt::crash {
namespace {

constexpr uint64_t kCode = 0x10000;
constexpr uint64_t kData = 0x20000;

// Loaded is set by hand because these tests add entries directly, and lookups find nothing while
// it is false.
TMapFile EmptyMap() {
  TMapFile map;
  map.CodeStart = kCode;
  map.DataStart = kData;
  map.Loaded = true;
  return map;
}

// Only widens: a string already longer than width is kept whole, where a plain resize to width
// would cut it.
std::string Pad(std::string s, size_t width) {
  s.resize(std::max(width, s.size()), ' ');
  return s;
}

// Units A (two adjacent pieces and a data piece), an empty unit and B; three functions; a line
// block whose third line falls back; the entry point.
std::string LinkerMap() {
  const std::string crlf = "\r\n";
  std::string text = " Start         Length     Name                   Class" + crlf;
  text += " 0001:00401000 00002000H " + Pad(".text", 24) + "CODE" + crlf;
  text += " 0002:00403000 00000100H " + Pad(".data", 24) + "DATA" + crlf;
  text += " 0003:00403100 00000100H " + Pad(".bss", 24) + "BSS" + crlf + crlf;
  text += "Detailed map of segments" + crlf + crlf;
  // Offset and length: the pieces of UnitA are 0 to 0xFF and 0x100 to 0x17F. The empty unit sits
  // at 0x180 with no length, the same address at which UnitB starts.
  for (const char* row :
       {"0001:00000000 00000100", "0001:00000100 00000080", "0001:00000180 00000000",
        "0001:00000180 00000100", "0002:00000000 00000010"}) {
    const bool data = std::string(row).starts_with("0002");
    const char* unit = std::string(row).ends_with("00000000") ? "Empty" : "UnitA";
    if (std::string(row) == "0001:00000180 00000100") unit = "UnitB";
    text +=
        std::string(" ") + row +
        (data ? " C=DATA     S=.data    G=DGROUP   M=" : " C=CODE     S=.text    G=(none)   M=") +
        Pad(unit, 9) + "ACBP=A9" + crlf;
  }
  text += crlf + "  Address         Publics by Value" + crlf + crlf;
  text += " 0001:00000010       UnitA.First" + crlf;
  text += " 0001:00000120       Second" + crlf;
  text += " 0001:00000190       UnitB.Third" + crlf;
  text += " 0002:00000004       UnitA.Counter" + crlf + crlf;
  text += "Line numbers for UnitA(UnitA.pas) segment .text" + crlf + crlf;
  text += "    10 0001:00000010    11 0001:00000020    12 0001:00000018    13 0001:00000030" + crlf;
  text += crlf + "Program entry point at 0001:00000190" + crlf;
  return text;
}

TEST(MapFile, LinkerMapGivesUnitsFunctionsLinesAndEntry) {
  TMapFile map = EmptyMap();
  ASSERT_TRUE(ParseLinkerMapFile(map, LinkerMap()));
  // The two adjacent pieces of UnitA are one range; the empty unit is gone.
  std::vector<std::string> names;
  for (const MapSegment& s : map.Segments) names.push_back(s.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"UnitA", "UnitB", "UnitA"}));
  // 0x17F is the last byte of the second piece, 0x100 + 0x80 - 1, yet the answer must be the
  // joined range from kCode.
  const MapSegment a = map.SegmentAtAddress(true, kCode + 0x17F);
  EXPECT_EQ(a.Start, kCode);
  EXPECT_EQ(a.Length, 0x180u);
  EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x180).Name, "UnitB");
  EXPECT_EQ(map.SegmentAtAddress(false, kData + 0x8).Name, "UnitA");

  EXPECT_EQ(map.PublicAtAddress(kCode + 0x10).Name, "First");
  // The text gives no function lengths, so First reaches to the byte before Second, across the
  // border between the two pieces.
  EXPECT_EQ(map.PublicAtAddress(kCode + 0x11F).Name, "First");
  EXPECT_EQ(map.PublicAtAddress(kCode + 0x120).Name, "Second");
  EXPECT_EQ(map.PublicAtAddress(kCode + 0x190).Name, "Third");
  EXPECT_EQ(map.FindPublicByName(false, "UnitA", "Counter", true), kData + 4);
  EXPECT_EQ(map.EntryAddress, kCode + 0x190);
}

TEST(MapFile, LinesFallingBackInsideABlockAreDropped) {
  TMapFile map = EmptyMap();
  ASSERT_TRUE(ParseLinkerMapFile(map, LinkerMap()));
  struct Case {
    uint64_t offset;
    int32_t line;
    uint64_t next;
  } cases[] = {
      {0x10, 10, 0x20}, {0x1C, 10, 0x20}, {0x25, 11, 0x30}, {0x40, 13, 0x41}, {0x08, 0, 0x09}};
  for (const Case& c : cases) {
    uint64_t next = 0;
    EXPECT_EQ(map.LineAtAddress(kCode + c.offset, next), c.line) << std::hex << c.offset;
    EXPECT_EQ(next, kCode + c.next) << std::hex << c.offset;
  }
}

TEST(MapFile, ClassRowsOutOfSequenceAndCutRowsAreSkipped) {
  TMapFile map = EmptyMap();
  std::string text = LinkerMap();
  // Class row 5 right after row 1 breaks the sequence and is skipped, so the data piece of UnitA
  // has no segment to belong to and the data lookup below finds nothing.
  text.replace(text.find(" 0002:00403000"), 5, " 0005");
  text.replace(text.find(" 0001:00000120"), 14, " 0001:0000XY20");
  ASSERT_TRUE(ParseLinkerMapFile(map, text));
  // With the unreadable row of Second gone, First runs on over 0x120.
  EXPECT_EQ(map.PublicAtAddress(kCode + 0x120).Name, "First");
  EXPECT_FALSE(map.SegmentAtAddress(false, kData + 0x8).Found);
  EXPECT_FALSE(ParseLinkerMapFile(map, "no map at all\r\n"));
}

TEST(MapFile, AFunctionReachesToTheNextOrToTheEndOfCode) {
  TMapFile map = EmptyMap();
  map.CodeEnd = kCode + 0x300;
  map.AddSegment(true, true, false, true, "Unit", 0x300, 0);
  map.AddPublic(true, "One", false, 0x10);
  map.AddPublic(true, "Two", false, 0x80);
  map.SortPublics();
  // CodeEnd is exclusive: Two still holds 0x2FF but not 0x300. Below the first function, at 0x0F,
  // there is no name either.
  struct Case {
    uint64_t offset;
    const char* name;
  } cases[] = {{0x0F, ""},    {0x10, "One"},  {0x7F, "One"},
               {0x80, "Two"}, {0x2FF, "Two"}, {0x300, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(map.PublicAtAddress(kCode + c.offset).Name, c.name) << std::hex << c.offset;
  EXPECT_EQ(PublicNameIn(map, kCode + 0x80), "Unit.Two");
  // Unlike PublicAtAddress, which answers Two throughout its range, this lookup answers only at a
  // function's first address.
  EXPECT_EQ(PublicNameIn(map, kCode + 0x81), "");
  // The functions stay in the map; clearing the flag alone is enough to silence the lookup.
  map.Loaded = false;
  EXPECT_FALSE(map.PublicAtAddress(kCode + 0x10).Found);
}

TEST(MapFile, PublicNamesTakeTheirUnitAsQualifier) {
  TMapFile map = EmptyMap();
  map.AddSegment(true, true, false, true, "Forms.pas", 0x100, 0);
  // The unit's own name is dropped from the front, and a name that is nothing but the unit becomes
  // its initialization. In the @ forms the separators turn into dots and the part from $ on goes;
  // Other is not this unit, so it stays as qualifier. A null means that no entry is added.
  struct Case {
    const char* added;
    const char* stored;
  } cases[] = {{"Forms.TForm.Show", "TForm.Show"},
               {"Forms", "initialization"},
               {"@@Forms@Finalization", "Finalization"},
               {"@Other@Run$qqrv", "Other.Run"},
               {"@$xp$Thing", nullptr}};
  for (const Case& c : cases) {
    const size_t before = map.Publics.size();
    map.AddPublic(true, c.added, false, 0x10);
    if (c.stored == nullptr) {
      EXPECT_EQ(map.Publics.size(), before) << c.added;
      continue;
    }
    ASSERT_EQ(map.Publics.size(), before + 1) << c.added;
    EXPECT_EQ(map.Publics.back().Name, c.stored) << c.added;
  }
  EXPECT_EQ(map.Segments[0].Name, "Forms");
}

TEST(MapFile, SkipDataDropsDataSegmentsAndPublics) {
  TMapFile map(true);
  map.AddSegment(false, false, false, true, "Unit", 0x10, 0x100);
  map.AddPublic(false, "Value", false, 0x104);
  EXPECT_TRUE(map.Segments.empty());
  EXPECT_TRUE(map.Publics.empty());
}

TEST(MapFile, AnOpenSegmentStretchesUpToTheNextOne) {
  TMapFile map = EmptyMap();
  // A is added with length 0x10 and B starts 0x100 above it, so the length of 0x100 checked below
  // closes the gap exactly. The public at 0x200 lies beyond both.
  map.AddSegment(true, false, true, true, "A", 0x10, kCode);
  map.AddSegment(true, false, true, true, "B", 0x10, kCode + 0x100);
  map.LastSegmentIndex[1] = 0;
  map.AddPublic(true, "@Qual@Far$qqrv", true, 0x200);
  // A stops where B starts; the address outside every unit gets a unit of its qualifier.
  EXPECT_EQ(map.Segments[0].Length, 0x100u);
  EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x200).Name, "Qual");
}

TEST(MapFile, MergingKeepsTheLongerOfTwoRangesFromOneStart) {
  TMapFile map = EmptyMap();
  // The tuples hold start before length, but AddSegment takes length before start. The A range of
  // 0x10 lies inside the one of 0x40, and the piece at 0x40 adds 0x20, which makes 0x60. B has no
  // length and disappears.
  for (auto [name, start, length] :
       {std::tuple{"A", 0x0, 0x40}, std::tuple{"A", 0x0, 0x10}, std::tuple{"A", 0x40, 0x20},
        std::tuple{"B", 0x70, 0x0}, std::tuple{"C", 0x80, 0x10}})
    map.AddSegment(true, true, false, false, name, length, start);
  map.SortSegments();
  map.MergeSegments(true);
  ASSERT_EQ(map.Segments.size(), 2u);
  EXPECT_EQ(map.Segments[0].Name, "A");
  EXPECT_EQ(map.Segments[0].Length, 0x60u);
  EXPECT_EQ(map.Segments[1].Name, "C");
}

TEST(MapFile, FindPublicByNameTriesSourceExtensions) {
  TMapFile map = EmptyMap();
  map.AddSegment(true, true, false, true, "engine.cpp", 0x100, 0);
  map.AddPublic(true, "Scan", false, 0x20);
  // The last argument asks for an exact match of case: scan finds Scan without it and gives 0, for
  // not found, with it.
  EXPECT_EQ(map.FindPublicByName(true, "engine", "scan", false), kCode + 0x20);
  EXPECT_EQ(map.FindPublicByName(true, "engine", "scan", true), 0u);
  // A unit name that brings its own extension is not tried with others, so engine.h does not reach
  // engine.cpp.
  EXPECT_EQ(map.FindPublicByName(true, "engine.h", "Scan", true), 0u);
}

TEST(MapFile, NoLinesGivesMinusOneOnlyWhereTheFullDataHasThem) {
  TMapFile map = EmptyMap();
  map.Segments.push_back({true, true, kCode, 0x10, "segment%0", true});
  // The two segments differ in the last flag, which alone decides between -1 and 0 here, as
  // neither has a line.
  map.Segments.push_back({true, true, kCode + 0x10, 0x10, "segment%1", false});
  uint64_t next = 0;
  EXPECT_EQ(map.LineAtAddress(kCode + 4, next), -1);
  EXPECT_EQ(map.LineAtAddress(kCode + 0x14, next), 0);
}

}  // namespace
}  // namespace vt::crash
