// Symbol data of other tool chains beside a module: JCL debug data (".jdbg"), TD32 data (".tds"
// and embedded) and program databases (".pdb"), on fixtures written here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>

#include "base/temp_dir.h"
#include "crash/core/jdbg_reader.h"
#include "crash/core/pdb_reader.h"
#include "crash/core/symbol_data_sources.h"
#include "crash/core/symbol_data_writer.h"
#include "crash/core/td32_reader.h"

namespace vt::crash {
namespace {

constexpr uint64_t kCode = 0x10000;

// Low byte first. A write past the end grows the string and fills the gap with zeros, so a builder
// can set fields in whatever order it likes and leave those it skips at zero.
void PutU16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& s, size_t at, uint32_t v) {
  PutU16(s, at, static_cast<uint16_t>(v));
  PutU16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  // The cast to uint8_t matters: where char is signed, a byte of 0x80 or more would be negative
  // and its sign bits would overwrite the bytes already gathered. The caller keeps at + 4 within
  // the string.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// ---- JCL debug data ----

std::string Varints(std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values) {
    // Seven bits to a byte, lowest first, with the high bit set while more follow: 0x110 becomes
    // 90 02. The test comes last so that zero still writes its one byte, which the symbol table
    // below needs.
    do {
      const uint8_t low = v & 0x7F;
      v >>= 7;
      out += static_cast<char>(v != 0 ? low | 0x80 : low);
    } while (v != 0);
  }
  return out;
}
// Comes out as five bytes, FF FF FF FF 07: four groups of seven set bits, then the three bits left
// over.
const std::string kTableEnd = Varints({0x7FFFFFFF});

// A leading byte 1, the characters XORed with 0xAA, then a zero. A stored name is thus two bytes
// longer than its text, which the offsets in JdbgFile count on.
std::string XorName(const std::string& name) {
  std::string out = "\x01";
  for (char c : name) out += static_cast<char>(c ^ 0xAA);
  return out + '\0';
}

// "Ab_1" in 6-bit codes: A 11, b 38, _ 63, 1 2.
std::string SixBitName() {
  // Packs from the low bits up: 11 with the low two bits of 38 gives 8B, then come F9 and 0B. The
  // zeros bring the entry to six bytes, the step from six to klass in JdbgFile.
  const unsigned c[4] = {11, 38, 63, 2};
  return {static_cast<char>(c[0] | (c[1] & 3) << 6),
          static_cast<char>(c[1] >> 2 | (c[2] & 15) << 4),
          static_cast<char>(c[2] >> 4 | c[3] << 2),
          '\0',
          '\0',
          '\0'};
}

// Two source files and three symbols (one with a qualifier, one 6-bit packed) with lines.
std::string JdbgFile(bool checksum_valid) {
  const std::string words = XorName("src\\unit1.pas") + XorName("src/unit2.pas") +
                            XorName("unit1.First") + XorName("Second") + SixBitName() +
                            XorName("Klass");
  // Positions in words count from 1, and 0 stands for no name. The steps are the stored lengths:
  // the first path has 13 characters and takes 15 bytes, so unit2 is 16, first 31 and klass 58. A
  // change to words must be carried over here.
  const uint32_t unit1 = 1, unit2 = unit1 + 15, first = unit2 + 15, second = first + 13,
                 six = second + 8, klass = six + 6;
  // Addresses and names are stored as steps from the row before, so 0x100 twice puts the units at
  // 0x100 and 0x200.
  const std::string sources = Varints({0x100, unit1, 0x100, unit2 - unit1}) + kTableEnd;
  // Three numbers to a symbol: the steps of address, name and qualifier. The addresses come to
  // 0x110, 0x120 and 0x220. The qualifier has its own running total, still 0 at the third symbol,
  // so klass is given in full.
  const std::string symbols =
      Varints({0x110, first, 0, 0x10, second - first, 0, 0x100, six - second, klass}) + kTableEnd;
  const std::string lines = Varints({0x110, 5, 0x8, 2, 0x100, 100}) + kTableEnd;
  std::string file = "JDBG\x01";
  file.resize(34, '\0');
  const uint32_t at_sources = 34, at_symbols = at_sources + sources.size(),
                 at_lines = at_symbols + symbols.size(), at_words = at_lines + lines.size();
  PutU32(file, 5, at_sources);
  PutU32(file, 9, at_sources);
  PutU32(file, 13, at_symbols);
  PutU32(file, 17, at_lines);
  PutU32(file, 21, at_words);
  file += sources + symbols + lines + words;
  // Rounding up first keeps the size a multiple of 4, which the reader demands and the summing
  // loop needs to stay inside the string.
  file.resize((file.size() + 3) / 4 * 4 + 4, '\0');  // the last word balances the checksum
  if (checksum_valid) {
    const uint32_t stored = 0x12345678;
    PutU32(file, 29, stored);
    file[33] = 1;
    uint32_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 4) sum += U32At(file, i);
    // The stored value starts at byte 29 and so straddles two words, adding 0x34567800 and 0x12 to
    // the sum: together 0x34567812, which is rotl(stored, 8). With this last word the file sums to
    // that plus stored, modulo 2^32, and to stored alone once the field's own share is taken off.
    PutU32(file, file.size() - 4, std::rotl(stored, 8) + stored - sum);
  }
  return file;
}

// Covers the offsets 0 to 0x3FF from kCode and leaves Loaded alone, so that setting it is up to
// the loader under test.
TMapFile CodeMap() {
  TMapFile map;
  map.CodeStart = kCode;
  map.CodeEnd = kCode + 0x400;
  return map;
}

// Borrows the string's bytes. A temporary passed in lives to the end of the full expression, long
// enough for a loader called there but not for a span kept afterwards.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(JdbgReader, ReadsUnitsSymbolsAndLines) {
  for (bool checksum : {false, true}) {
    const std::string file = JdbgFile(checksum);
    TMapFile map = CodeMap();
    ASSERT_TRUE(LoadJdbgData(Bytes(file), map)) << checksum;
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x100).Name, "unit1");
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x1FF).Name, "unit1");
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x3FF).Name, "unit2");
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x110).Name, "First");
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x120).Name, "Second");
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x220).Name, "Klass.Ab_1");
    uint64_t next = 0;
    EXPECT_EQ(map.LineAtAddress(kCode + 0x11A, next), 7);
    EXPECT_EQ(map.LineAtAddress(kCode + 0x218, next), 107);
  }
}

TEST(JdbgReader, RefusesBadHeadersAndChecksums) {
  const std::string good = JdbgFile(true);
  std::string bad_sum = good;
  PutU32(bad_sum, 29, 0x12345679);
  // Built without a checksum, so the changed version byte is the one reason left to refuse the
  // file.
  std::string wrong_version = JdbgFile(false);
  wrong_version[4] = 2;
  // The short case keeps 32 bytes, a multiple of 4, so it meets the size rule and fails for not
  // holding the whole 34-byte header.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {{"size not a multiple of 4", good + "x"},
               {"short", good.substr(0, 32)},
               {"signature", "XDBG" + good.substr(4)},
               {"version", wrong_version},
               {"checksum", bad_sum}};
  for (const Case& c : cases) {
    TMapFile map = CodeMap();
    EXPECT_FALSE(LoadJdbgData(Bytes(c.file), map)) << c.what;
    EXPECT_FALSE(map.Loaded) << c.what;
  }
}

TEST(JdbgReader, EmptyTablesStillEndTheSearch) {
  std::string file = "JDBG\x01";
  file.resize(40, '\0');
  PutU32(file, 9, 36);  // every table starts at the end mark below, or past the end
  PutU32(file, 13, 1000);
  // This mark is itself cut off: the file ends after four bytes that each announce another,
  // without the closing 07 of kTableEnd.
  file.replace(36, 4, "\xFF\xFF\xFF\xFF");
  TMapFile map = CodeMap();
  EXPECT_TRUE(LoadJdbgData(Bytes(file), map));
  EXPECT_TRUE(map.Publics.empty());
}

// ---- TD32 ----

// Names "unit1.cpp" (1) and "MyFunc" (2); a module with one code segment; a procedure.
std::string Td32(const char* signature) {
  const bool old = std::string(signature) == "FB09";
  std::string names;
  // A count, then for each name a length byte, the characters and a zero. The other blocks refer
  // to names from 1 up, so 3 is the header file.
  PutU32(names, 0, 3);
  for (const char* n : {"c:\\src\\unit1.cpp", "MyFunc", "c:\\inc\\unit1.h"})
    names += static_cast<char>(strlen(n)) + std::string(n) + '\0';
  std::string module;
  PutU16(module, 4, 1);
  PutU32(module, 8, 1);
  module.resize(28, '\0');
  PutU16(module, 28, 1);
  PutU32(module, 32, 0x100);
  PutU32(module, 36, 0x80);
  std::string symbols(old ? 4 : 32, '\0');
  const size_t rec = symbols.size();
  // The length leaves out its own two bytes: the next record is at rec + 2 + 44, which is where
  // the zero goes.
  PutU16(symbols, rec, 44);
  PutU16(symbols, rec + 2, 0x205);
  PutU32(symbols, rec + 28, 0x110);
  PutU32(symbols, rec + 40, 2);
  PutU16(symbols, rec + 46, 0);  // a zero length ends the records
  // One file, "unit1.h", with lines 7 and 9 at 0x200 and 0x208.
  std::string source;
  PutU16(source, 0, 1);
  PutU16(source, 2, 1);
  // The offsets 8 and 20 in this block count from its own start, not from the start of the data.
  PutU32(source, 4, 8);
  PutU16(source, 8, 1);
  PutU32(source, 12, 3);
  PutU32(source, 16, 20);
  PutU16(source, 20, 1);
  PutU16(source, 22, 2);
  PutU32(source, 24, 0x200);
  PutU32(source, 28, 0x208);
  PutU16(source, 32, 7);
  PutU16(source, 34, 9);
  std::string data = std::string(signature) + std::string(4, '\0');
  const size_t dir = data.size();
  PutU32(data, 4, static_cast<uint32_t>(dir));
  PutU16(data, dir, 16);
  PutU16(data, dir + 2, 12);
  PutU32(data, dir + 4, 4);
  PutU32(data, dir + 8, 0);
  data.resize(dir + 16 + 4 * 12, '\0');
  const uint16_t types[4] = {0x130, 0x120, 0x127, static_cast<uint16_t>(old ? 0x125 : 0x129)};
  const std::string* blocks[4] = {&names, &module, &source, &symbols};
  for (int i = 0; i < 4; ++i) {
    const size_t entry = dir + 16 + i * 12;
    PutU16(data, entry, types[i]);
    // Must be set before the block is appended, while the size is still the block's offset: names
    // goes to 24 + 48 = 72 and, being 46 bytes long, puts module at 118.
    PutU32(data, entry + 4, static_cast<uint32_t>(data.size()));
    PutU32(data, entry + 8, static_cast<uint32_t>(blocks[i]->size()));
    data += *blocks[i];
  }
  return data;
}

TEST(Td32Reader, ReadsUnitsAndProcedures) {
  for (const char* sig : {"FB09", "FB0A"}) {
    TMapFile map = CodeMap();
    ASSERT_TRUE(Td32Load(Bytes(Td32(sig)), false, Td32Groups{}, map)) << sig;
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x100).Name, "unit1.cpp") << sig;
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x120).Name, "MyFunc") << sig;
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x204).Name, "unit1.h") << sig;
    uint64_t next = 0;
    // Between two entries the earlier one's line holds, and next is the address where the later
    // one begins.
    EXPECT_EQ(map.LineAtAddress(kCode + 0x204, next), 7) << sig;
    EXPECT_EQ(next, kCode + 0x208) << sig;
  }
}

TEST(Td32Reader, TheOlderFlavourIsRefusedWhenEmbedded) {
  TMapFile map = CodeMap();
  EXPECT_FALSE(Td32Load(Bytes(Td32("FB09")), true, Td32Groups{}, map));
  EXPECT_TRUE(Td32Load(Bytes(Td32("FB0A")), true, Td32Groups{}, map));
}

TEST(Td32Reader, CutDataNeverReadsPastItsEnd) {
  const std::string data = Td32("FB0A");
  for (size_t n = 0; n < data.size(); ++n) {
    TMapFile map = CodeMap();
    // The result is left open, as a cut may or may not spare enough to load; what counts is that a
    // function is named whole or not at all.
    Td32Load(Bytes(data.substr(0, n)), false, Td32Groups{}, map);
    for (const MapPublic& p : map.Publics) EXPECT_EQ(p.Name, "MyFunc");
  }
  std::string looping = data;
  // Byte 16 is dir + 8 with dir at 8, the link that Td32 leaves at zero. A loader that did not
  // notice the repeat would never return.
  PutU32(looping, 16, 8);  // the directory names itself as the next one
  TMapFile map = CodeMap();
  EXPECT_TRUE(Td32Load(Bytes(looping), false, Td32Groups{}, map));
}

void SetWriteTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A fatal failure leaves this helper but not the test that called it.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(Td32Reader, ATdsFileADayOlderThanItsMapIsLeftOut) {
  // From noon, an hour either way stays within the same UTC date, so the middle case alone crosses
  // into another day.
  constexpr time_t kNoon = 1'700'049'600;  // 12:00 UTC
  struct Case {
    time_t tds, map;
    bool read;
  } cases[] = {
      {kNoon, kNoon + 3600, true}, {kNoon - 86400, kNoon, false}, {kNoon + 3600, kNoon, true}};
  for (const Case& c : cases) {
    vt::test::TempDir dir;
    dir.Write("prog.tds", Td32("FB09"));
    dir.Write("prog.map", "not a map");
    SetWriteTime(dir.Path("prog.tds"), c.tds);
    SetWriteTime(dir.Path("prog.map"), c.map);
    TMapFile map = CodeMap();
    map.InfoBasePath = dir.UPath("prog.exe");
    EXPECT_EQ(LoadTd32Info(false, map), c.read) << c.tds;
    EXPECT_FALSE(LoadTd32Info(true, map)) << "the older flavour, embedded";
  }
}

// ---- the order of the sources ----

TEST(SymbolSources, TheFirstSourceThatYieldsWins) {
  const std::string qel = [] {
    SymbolTables t;
    t.functions = {{0x120, "FromQel"}};
    return WriteSymbolData(t, SymbolDataHeader{});
  }();
  const std::string map_text =
      " Start         Length     Name                   Class\r\n"
      " 0001:00401000 00002000H .text                   CODE\r\n\r\n"
      "  Address         Publics by Value\r\n\r\n 0001:00000120       FromMap\r\n";
  std::string empty_jdbg = "JDBG\x01";  // every table holds only its end mark
  empty_jdbg.resize(34, '\0');
  // Offset 34 is the first byte after the header, where the end mark goes. Five zeros behind the
  // mark bring the file to 44 bytes, a multiple of 4.
  for (size_t at : {5, 9, 13, 17, 21}) PutU32(empty_jdbg, at, 34);
  empty_jdbg += kTableEnd + std::string(5, '\0');
  // A null name and an empty one are different results: the junk map leaves nothing loaded, while
  // the empty .jdbg loads and then names no function.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool resource_only;
    const char* name;  // nullptr: not loaded
  } cases[] = {
      {"a .qel file", {{"m.qel", qel}}, false, "FromQel"},
      {"a map before the .qel", {{"m.map", map_text}, {"m.qel", qel}}, false, "FromMap"},
      {"an unreadable map still ends the search",
       {{"m.map", "junk"}, {"m.qel", qel}},
       false,
       nullptr},
      {"resource-only skips the map", {{"m.map", map_text}, {"m.qel", qel}}, true, "FromQel"},
      {"TD32 comes first", {{"m.tds", Td32("FB0A")}, {"m.map", map_text}}, false, "MyFunc"},
      {"the older TD32 comes last", {{"m.tds", Td32("FB09")}, {"m.pdb", "x"}}, false, "MyFunc"},
      {"a valid .jdbg header ends the search",
       {{"m.jdbg", empty_jdbg}, {"m.tds", Td32("FB09")}},
       false,
       ""},
  };
  for (const Case& c : cases) {
    vt::test::TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    MapFileRequest request;
    request.module_path = dir.UPath("m.so");
    request.resource_only = c.resource_only;
    const auto map = LoadModuleMapFile(request);
    EXPECT_EQ(map->Loaded, c.name != nullptr) << c.what;
    if (c.name != nullptr) {
      // The request gives no load address, so 0x120 is a bare offset. The .qel and map functions
      // start there, and MyFunc, from 0x110, reaches over it.
      EXPECT_EQ(map->PublicAtAddress(0x120).Name, c.name) << c.what;
    }
  }
}

// ---- program databases ----

TEST(PdbReader, AnswersNoData) {
  vt::test::TempDir dir;
  // The literal is split after \x1a because D is a hex digit and would otherwise be read as part
  // of the escape.
  dir.Write("prog.pdb",
            "Microsoft C/C++ MSF 7.00\r\n\x1a"
            "DS\0\0\0");
  TMapFile map = CodeMap();
  EXPECT_FALSE(LoadDbgHelp());
  EXPECT_FALSE(LoadPdbFile(dir.UPath("prog.pdb"), map));
  MapFileRequest request;
  request.module_path = dir.UPath("prog.exe");
  EXPECT_FALSE(LoadModuleMapFile(request)->Loaded);
}

}  // namespace
}  // namespace vt::crash
