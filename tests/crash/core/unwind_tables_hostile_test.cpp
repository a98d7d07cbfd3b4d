// The unwind tables of a module are bytes of the process like any other: a table that names a
// register no machine has, or a length that runs past its entry, ends the unwind there.
#include <gtest/gtest.h>

#include <atomic>

#include "crash/core/unwind_tables.h"
#include "unwind_table_image.h"

namespace vt::crash {
namespace {

constexpr uint64_t kReturn = 0x40001234;

UnwindResult Unwind(const std::vector<uint8_t>& rules,
                    const std::atomic<uint8_t>* cancel = nullptr) {
  UnwindTableImage image(rules);
  const UnwindRegisters registers = image.StoppedAtStart(kReturn);
  return UnwindByTables(image, registers, UnwindTableImage::kStack,
                        UnwindTableImage::kStack + UnwindTableImage::kStackSize, 16, false, cancel);
}

TEST(UnwindTablesHostile, TheLaidOutTableFindsTheReturnAddress) {
  const UnwindResult result = Unwind({});
  ASSERT_EQ(result.frames.size(), 1u);
  EXPECT_EQ(result.frames[0].returnAddress, kReturn);
  // The same with the frame address given by expressions: rsp + 8, and one that first negates
  // the most negative number (and drops it).
  for (const std::vector<uint8_t>& rules :
       {std::vector<uint8_t>{0x0f, 2, 0x77, 8},
        std::vector<uint8_t>{0x0f, 13, 0x0e, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x1f, 0x13, 0x77, 8}}) {
    const UnwindResult byExpression = Unwind(rules);
    ASSERT_EQ(byExpression.frames.size(), 1u);
    EXPECT_EQ(byExpression.frames[0].returnAddress, kReturn);
  }
}

struct HostileRules {
  const char* what;
  std::vector<uint8_t> rules;
};

class UnwindTablesRefuse : public ::testing::TestWithParam<HostileRules> {};

// Each ends the unwind at the frame it describes: no frame, no read outside the image, no
// endless loop, no overflow.
TEST_P(UnwindTablesRefuse, EndsTheUnwindThere) {
  const UnwindResult result = Unwind(GetParam().rules);
  EXPECT_TRUE(result.frames.empty());
  EXPECT_FALSE(result.complete);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, UnwindTablesRefuse,
    ::testing::Values(
        // def_cfa with register 0x80000000, which an int takes as negative.
        HostileRules{"RegisterAtTwoToThe31", {0x0c, 0x80, 0x80, 0x80, 0x80, 0x08, 0x08}},
        // def_cfa_register 2^32 + 7: truncated to 32 bits it would name rsp.
        HostileRules{"RegisterPast32Bits", {0x0d, 0x87, 0x80, 0x80, 0x80, 0x10}},
        // def_cfa_expression of length 2^64 - 11: a skip that wraps onto its own opcode.
        HostileRules{"ExpressionLengthWraps",
                     {0x0f, 0xf5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        // expression (r16) of length 2^64 - 12, wrapping the same way.
        HostileRules{"RegisterExpressionWraps",
                     {0x10, 0x10, 0xf4, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        // def_cfa_expression running past the end of its entry.
        HostileRules{"ExpressionPastTheEntry", {0x0f, 0x7f, 0x77, 0x08}},
        // offset_extended_sf r16 by -2^62: times the data alignment -8 it overflows.
        HostileRules{"OffsetOverflows",
                     {0x11, 0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40}},
        // def_cfa with an offset of 2^63, beyond any signed offset.
        HostileRules{"CfaOffsetBeyondSigned",
                     {0x0c, 0x07, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        // neg of the most negative number inside the frame address expression.
        HostileRules{"ExpressionNegatesMinimum",
                     {0x0f, 13, 0x0e, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x1f, 0x77, 0x08}}),
    [](const ::testing::TestParamInfo<HostileRules>& info) { return info.param.what; });

TEST(UnwindTablesHostile, ACancelledWalkStopsBeforeTheTables) {
  const std::atomic<uint8_t> cancel{1};
  EXPECT_TRUE(Unwind({}, &cancel).frames.empty());
}

}  // namespace
}  // namespace vt::crash
