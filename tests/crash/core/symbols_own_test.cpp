// The program's own symbol data, linked into this test program by the build as it is into the
// program: a function of this file is named with its unit and a line inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/builtin_resources.h"
#include "crash/core/fixtures/header_function.h"
#include "crash/core/map_file_cache.h"
#include "crash/core/map_file_hooks.h"
#include "crash/core/process_threads.h"
#include "crash/core/symbol_data.h"
#include "crash/core/symbol_data_sources.h"

namespace vt::crash {
namespace {

constexpr int kFirstLine = __LINE__;
__attribute__((noinline)) int KnownFunctionForSymbols(int x) {
  volatile int y = x * 3;
  return y + 1;
}
constexpr int kLastLine = __LINE__;

TEST(OwnSymbolData, NamesAFunctionOfThisFileWithItsLine) {
  ASSERT_EQ(KnownFunctionForSymbols(1), 4);
  const auto* fn = reinterpret_cast<const char*>(&KnownFunctionForSymbols);
  AddressDebugInfo info;
  ASSERT_TRUE(GetAddressDebugInfo(fn + 4, nullptr, info));
  EXPECT_EQ(info.unit, "symbols_own_test.cpp");
  EXPECT_EQ(info.public_name, "vt::crash::(anonymous namespace)::KnownFunctionForSymbols(int)");
  EXPECT_EQ(info.public_address, reinterpret_cast<uint64_t>(fn));
  EXPECT_GT(info.line, kFirstLine);
  EXPECT_LT(info.line, kLastLine);
  EXPECT_NE(info.module_path.find(u"test_crash_core"), std::u16string::npos);
}

// A function of a header (a template the unit made) is named with its header and its lines
// there, as a debugger names it.
TEST(OwnSymbolData, AFunctionOfAHeaderIsNamedWithItsHeaderAndLine) {
  ASSERT_EQ(HeaderFunctionTwice(21), 42);
  const auto* fn = reinterpret_cast<const char*>(&HeaderFunctionTwice<int>);
  AddressDebugInfo info;
  ASSERT_TRUE(GetAddressDebugInfo(fn + 2, nullptr, info));
  EXPECT_EQ(info.public_name, "int HeaderFunctionTwice<int>(int)");
  EXPECT_EQ(info.unit, "header_function.h");
  EXPECT_GE(info.line, 6);  // the lines of its definition there
  EXPECT_LE(info.line, 9);
}

TEST(OwnSymbolData, ACallerIsNamedThroughItsReturnAddress) {
  AddressDebugInfo info;
  ASSERT_TRUE(GetCallerDebugInfo(info));
  EXPECT_EQ(info.unit, "symbols_own_test.cpp");
  EXPECT_NE(info.public_name.find("ACallerIsNamedThroughItsReturnAddress"), std::string::npos);
  EXPECT_GT(info.line, 0);
}

TEST(OwnSymbolData, AFunctionStartIsNamedWithItsUnit) {
  const auto start = reinterpret_cast<uint64_t>(&KnownFunctionForSymbols);
  EXPECT_EQ(PublicNameAtAddress(start),
            "symbols_own_test.cpp.vt::crash::(anonymous namespace)::KnownFunctionForSymbols(int)");
  EXPECT_EQ(PublicNameAtAddress(start + 1), "");
}

TEST(OwnSymbolData, NamesAndNumbersTheDisassembly) {
  const auto start = reinterpret_cast<uint64_t>(&KnownFunctionForSymbols);
  const ParserEnvironment env = SymbolMapEnvironment();
  EXPECT_EQ(env.symbol(start),
            "symbols_own_test.cpp.vt::crash::(anonymous namespace)::KnownFunctionForSymbols(int)");
  EXPECT_EQ(env.symbol(reinterpret_cast<uint64_t>(&::abort)), "abort");
  const auto line_of = SymbolMapLineSource();
  for (uint64_t offset : {0, 4, 1, 8}) {
    EXPECT_GT(line_of(start + offset), kFirstLine) << offset;
    EXPECT_LT(line_of(start + offset), kLastLine) << offset;
  }
}

TEST(OwnSymbolData, TheReportsDisassemblyIsNamedAndNumberedOnceTheMapsAreSwitchedOn) {
  const auto start = reinterpret_cast<uint64_t>(&KnownFunctionForSymbols);
  ProcessThreads threads;
  const std::string plain = threads.Disassembly(start, start, 0);
  UseSymbolMapsForDisassembly(true);
  const std::string named = threads.Disassembly(start, start, 0);
  UseSymbolMapsForDisassembly(false);
  EXPECT_EQ(plain.find("KnownFunctionForSymbols"), std::string::npos) << plain;
  EXPECT_NE(named.find("KnownFunctionForSymbols"), std::string::npos) << named;
  EXPECT_NE(named.find(std::to_string(SymbolMapLineSource()(start))), std::string::npos) << named;
}

TEST(OwnSymbolData, IsFoundAsABuiltinResourceByName) {
  const auto data = base::FindBuiltinResource("QEL/EXCEPT");
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(data->starts_with(kSymbolDataMarker));
  EXPECT_FALSE(base::FindBuiltinResource("QEL/OTHER").has_value());
  // The settings resource is linked into this program too: two entries side by side.
  EXPECT_TRUE(base::FindBuiltinResource("TQELEXCEPT").has_value());
}

// The data the build tool made for one of its sample programs.
bool ReadToolData(const char* path, TMapFile& map) {
  std::ifstream in(path, std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ReadDebugInfoStream(map, data);
}

// The build tool on a program without debug information: function names, no units or lines.
TEST(OwnSymbolData, AProgramWithoutDebugInformationKeepsItsFunctionNames) {
  TMapFile map;
  ASSERT_TRUE(ReadToolData(VT_SYMDATA_NODEBUG, map));
  EXPECT_TRUE(map.Segments.empty());
  EXPECT_TRUE(map.Lines.empty());
  std::vector<std::string> names;
  for (const MapPublic& p : map.Publics) names.push_back(p.Name);
  EXPECT_NE(std::find(names.begin(), names.end(), "sample_function"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "main"), names.end());
}

// The build tool on a program whose two sources compile as one unit: each function's every
// address is named with its own source, and its lines are that source's, also where the other
// source's helper was inlined into it (see fixtures/unity for the lines each file's functions
// hold).
TEST(OwnSymbolData, EachFunctionOfAUnityUnitIsNamedWithItsOwnSource) {
  TMapFile map;
  ASSERT_TRUE(ReadToolData(VT_SYMDATA_UNITY, map));
  struct Expected {
    const char* function;
    const char* unit;
    int first_line, last_line;
  };
  const Expected table[] = {
      {"FirstRecord(int)", "first_source.cc", 5, 19},
      {"FirstFunction(int)", "first_source.cc", 5, 19},
      {"SecondFunction(int)", "second_source.cc", 5, 20},
      {"main", "second_source.cc", 5, 20},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.function);
    const auto p = std::find_if(map.Publics.begin(), map.Publics.end(),
                                [&](const MapPublic& m) { return m.Name == e.function; });
    ASSERT_NE(p, map.Publics.end());
    const auto next = std::find_if(map.Publics.begin(), map.Publics.end(),
                                   [&](const MapPublic& m) { return m.Address > p->Address; });
    const uint64_t end = next != map.Publics.end() ? next->Address : p->Address + 4096;
    uint64_t address = p->Address;
    // Up to the padding behind the function, which no unit holds.
    for (; address < end && map.SegmentAtAddress(true, address).Found; ++address) {
      EXPECT_EQ(map.SegmentAtAddress(true, address).Name, e.unit) << std::hex << address;
      uint64_t following = 0;
      const int line = map.LineAtAddress(address, following);
      EXPECT_GE(line, e.first_line) << std::hex << address;
      EXPECT_LE(line, e.last_line) << std::hex << address;
    }
    EXPECT_GT(address, p->Address + 8);
  }
}

// The C run time's code, which has no debug information of ours, lies in no unit, as a debugger
// gives it no file, also where the linker puts it between the sections of one unit.
TEST(OwnSymbolData, TheCodeOfTheCRunTimeLiesInNoUnit) {
  TMapFile map;
  ASSERT_TRUE(ReadToolData(VT_SYMDATA_START, map));
  for (const char* name : {"_start", "deregister_tm_clones", "frame_dummy", "_init"}) {
    const auto p = std::find_if(map.Publics.begin(), map.Publics.end(),
                                [&](const MapPublic& m) { return m.Name == name; });
    ASSERT_NE(p, map.Publics.end()) << name;
    EXPECT_FALSE(map.SegmentAtAddress(true, p->Address).Found)
        << name << " in " << map.SegmentAtAddress(true, p->Address).Name;
  }
}

}  // namespace
}  // namespace vt::crash
