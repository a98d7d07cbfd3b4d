// Packed symbol data: what the writer packs the reader gives back, in both versions, as
// minimal data, and never from a cut or damaged text.
#include "crash/core/symbol_data.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "crash/core/map_file_cache.h"
#include "crash/core/symbol_data_sources.h"
#include "crash/core/symbol_data_writer.h"

namespace vt::crash {
namespace {

// Tables() holds offsets from the start of the code, and the reader adds the map's CodeStart to
// them. An offset of 0x150 is therefore looked up as 0x400150.
constexpr uint64_t kCode = 0x400000;

SymbolTables Tables() {
  SymbolTables t;
  // Each unit is a start and a size: alpha.cpp covers 0x100 to 0x1FF and beta.cpp 0x200 to 0x4FF.
  t.units = {{0x100, 0x100, "alpha.cpp", true}, {0x200, 0x300, "beta.cpp", false}};
  t.functions = {{0x100, "Alpha()"},
                 {0x180, "AlphaTwo()"},
                 {0x200, "Beta(int)"},
                 {0x4000, std::string(300, 'x')}};
  // Addresses rise, but line numbers need not: they fall from 200 to 3 inside AlphaTwo(), so the
  // packing has to carry steps in both directions.
  t.lines = {{0x100, 10}, {0x110, 11}, {0x180, 200}, {0x190, 3}, {0x200, 40}};
  t.has_entry = true;
  t.entry = 0x180;
  return t;
}

TMapFile MapAt(uint64_t code_start) {
  TMapFile map;
  map.CodeStart = code_start;
  return map;
}

TEST(SymbolData, ReadsBackWhatWasWritten) {
  for (uint32_t version : {2u, 3u}) {
    SymbolDataHeader header;
    header.version = version;
    header.id1 = 7;
    TMapFile map = MapAt(kCode);
    ASSERT_TRUE(ReadDebugInfoStream(map, WriteSymbolData(Tables(), header))) << version;
    EXPECT_TRUE(map.Loaded);
    EXPECT_EQ(map.SegmentAtAddress(true, kCode + 0x150).Name, "alpha.cpp");
    // 0x1FF is the last byte before Beta(int) at 0x200, so the nearest function start at or below
    // it, 0x180, must win.
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x1FF).Name, "AlphaTwo()");
    // The name was written with 300 characters and comes back cut to 255.
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x4000).Name, std::string(255, 'x'));
    uint64_t next = 0;
    // 0x185 falls between two entries: the line comes from the one at 0x180, and next receives the
    // address of the following one, 0x190.
    EXPECT_EQ(map.LineAtAddress(kCode + 0x185, next), 200);
    EXPECT_EQ(next, kCode + 0x190);
    EXPECT_EQ(map.LineAtAddress(kCode + 0x195, next), 3);
    EXPECT_EQ(map.EntryAddress, kCode + 0x180);
  }
}

// Version 2 has no identifiers or flags; the payload's first bytes must not be taken for them.
TEST(SymbolData, VersionTwoHasNoFlags) {
  SymbolDataHeader header;
  header.version = 2;
  // The packed bytes can't be chosen directly, so the name is varied until one of them happens to
  // have the minimal flag's bit set.
  for (int variant = 0; variant < 64; ++variant) {
    SymbolTables t = Tables();
    t.functions[0].name += std::to_string(variant);
    const std::string text = WriteSymbolData(t, header);
    const size_t flag_byte = kSymbolDataMarker.size() + 16;
    // With the bit clear, a reader that wrongly looked for flags here would still pass, so such a
    // variant proves nothing.
    if ((static_cast<uint8_t>(text[flag_byte]) & kSymbolDataMinimalFlag) == 0) continue;
    TMapFile map = MapAt(kCode);
    ASSERT_TRUE(ReadDebugInfoStream(map, text));
    // If the byte were taken for flags, the name would come back as an index, such as public%0.
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x100).Name, t.functions[0].name);
    return;
  }
  FAIL() << "no variant sets the byte where version 3 keeps its flags";
}

TEST(SymbolData, MinimalDataNamesByIndex) {
  SymbolDataHeader header;
  header.flags = kSymbolDataMinimalFlag;
  SymbolTables t = Tables();
  t.lines.clear();
  TMapFile map = MapAt(kCode);
  map.ModulePath = u"/opt/vt/libthing.so";
  ASSERT_TRUE(ReadDebugInfoStream(map, WriteSymbolData(t, header)));
  // AlphaTwo() is the second function and alpha.cpp the first unit, both counted from 0. The
  // module is shown by its file name without the directory.
  EXPECT_EQ(PublicNameIn(map, kCode + 0x180), "segment%0.public%1 (libthing.so)");
  uint64_t next = 0;
  // With no line entries, the two units answer differently: -1 in alpha.cpp, written with true as
  // its last field, and 0 in beta.cpp, written with false.
  EXPECT_EQ(map.LineAtAddress(kCode + 0x180, next), -1);
  EXPECT_EQ(map.LineAtAddress(kCode + 0x280, next), 0);
}

TEST(SymbolData, MinimalDataDefersToItsFullFileBesideTheModule) {
  vt::test::TempDir dir;
  SymbolDataHeader full_header;
  full_header.id1 = 0x1234;
  full_header.id2 = 0xBEEF;
  const std::string full = WriteSymbolData(Tables(), full_header);
  dir.Write("libthing.qel", full);
  SymbolDataHeader min_header;
  min_header.flags = kSymbolDataMinimalFlag;
  const std::string minimal = WriteSymbolData(Tables(), min_header);

  // An identity joins the full file's size with its two identifiers. The second case differs only
  // in the last bit of id2, and the third has no identity. Both still load, but keep the index
  // names.
  struct Case {
    std::string identity;
    const char* name;
  } cases[] = {{SymbolDataIdentity(static_cast<uint32_t>(full.size()), 0x1234, 0xBEEF), "Alpha()"},
               {SymbolDataIdentity(static_cast<uint32_t>(full.size()), 0x1234, 0xBEEE), "public%0"},
               {"", "public%0"}};
  for (const Case& c : cases) {
    SetMinDebugInfoSource([&](uint64_t) { return c.identity; });
    TMapFile map = MapAt(kCode);
    map.InfoBasePath = dir.UPath("libthing.so");
    ASSERT_TRUE(ReadDebugInfoStream(map, minimal)) << c.identity;
    EXPECT_EQ(map.PublicAtAddress(kCode + 0x100).Name, c.name) << c.identity;
  }
  // The source outlives the maps and refers to this test's cases, so it must not stay set for
  // later tests.
  SetMinDebugInfoSource(nullptr);
}

TEST(SymbolData, AMismatchedIdentityIsRefused) {
  SymbolDataHeader header;
  header.id1 = 1;
  const std::string text = WriteSymbolData(Tables(), header);
  TMapFile map = MapAt(kCode);
  // The size is right and only id1 differs, so the identifier alone must cause the refusal.
  map.MinInfoId = SymbolDataIdentity(static_cast<uint32_t>(text.size()), 2, 0);
  EXPECT_FALSE(ReadDebugInfoStream(map, text));
  map.MinInfoId = SymbolDataIdentity(static_cast<uint32_t>(text.size()), 1, 0);
  EXPECT_TRUE(ReadDebugInfoStream(map, text));
}

TEST(SymbolData, CutOrDamagedTextGivesNoData) {
  const std::string text = WriteSymbolData(Tables(), SymbolDataHeader{});
  // The cuts run from the empty text to one byte short of the whole. None may leave a partly
  // filled map behind.
  for (size_t n = 0; n < text.size(); ++n) {
    TMapFile map = MapAt(kCode);
    EXPECT_FALSE(ReadDebugInfoStream(map, text.substr(0, n))) << n;
    EXPECT_FALSE(map.Loaded);
    EXPECT_TRUE(map.Publics.empty());
  }
  struct Case {
    size_t at;
    char value;
  } cases[] = {{0, 'X'},                                // marker
               {kSymbolDataMarker.size() + 3, '\x7F'},  // payload length beyond the text
               {kSymbolDataMarker.size() + 4, '\x04'},  // unknown version
               {text.size() - 1, '\0'}};                // payload (container check)
  for (const Case& c : cases) {
    std::string bad = text;
    bad[c.at] = static_cast<char>(bad[c.at] ^ c.value ^ (bad[c.at] == c.value ? 1 : 0));
    TMapFile map = MapAt(kCode);
    EXPECT_FALSE(ReadDebugInfoStream(map, bad)) << c.at;
  }
}

TEST(SymbolData, AModuleReadsItsQelFile) {
  vt::test::TempDir dir;
  dir.Write("tool.qel", WriteSymbolData(Tables(), SymbolDataHeader{}));
  dir.Write("other.pdb", "Microsoft C/C++ MSF 7.00\r\n");
  MapFileRequest request;
  request.module_path = dir.UPath("tool");
  auto map = LoadModuleMapFile(request);
  ASSERT_TRUE(map->Loaded);
  // The request gives no load address, so the written offsets serve as addresses.
  EXPECT_EQ(map->PublicAtAddress(0x200).Name, "Beta(int)");
  // Only other.pdb lies beside this module, and it doesn't hold packed symbol data. The caller
  // still gets a map, just one that isn't loaded.
  request.module_path = dir.UPath("other.so");
  EXPECT_FALSE(LoadModuleMapFile(request)->Loaded);
}

}  // namespace
}  // namespace vt::crash
