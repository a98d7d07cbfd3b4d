// The program's own symbol data, linked into this test program by the build as it is into the
// program: a function of this file is named with its unit and a line inside it.
#include <gtest/gtest.h>

#include "crash/core/map_file_cache.h"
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

}  // namespace
}  // namespace vt::crash
