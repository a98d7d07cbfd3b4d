/*
 * Pins the exact text that the number, byte size and error code formatters produce, and how digits
 * are read back. Narrow and wide forms are expected to agree, so several tables run each row
 * through both. The sign of a minimum length picks the side that is padded, and a length never
 * cuts a longer number. Error codes with no system text fall back on the hex form.
 */
#include "crash/core/qel_numbers.h"

#include <gtest/gtest.h>

#include "crash/core/error_text.h"

namespace vt::crash {
namespace {

TEST(Numbers, DecimalWithFill) {
  // A '0' fill goes between the sign and the digits, giving "-005", while a blank goes before the
  // sign, giving "  -5". A negative length pads at the right.
  EXPECT_EQ(IntToDecStrA(-5, 4, '0'), "-005");
  EXPECT_EQ(IntToDecStrA(-5, -4, ' '), "-5  ");
  EXPECT_EQ(IntToDecStrA(-5, 4, ' '), "  -5");
  EXPECT_EQ(IntToDecStrW(INT32_MIN, 0, u' '), u"-2147483648");
  EXPECT_EQ(CardToDecStrA(4294967295u, 12, '0'), "004294967295");
  EXPECT_EQ(Int64ToDecStrW(INT64_MIN, 0, u' '), u"-9223372036854775808");
  EXPECT_EQ(Int64ToDecStrA(123, 2, '0'), "123");
}

TEST(Numbers, HexFillRules) {
  struct Case {
    int32_t value;
    int min_len;
    char fill;
    const char* want;
  };
  const Case cases[] = {
      {0x1F, 8, '0', "$0000001f"},  // a digit fill pads the digits
      {0x1F, 6, ' ', "    $1f"},    // any other fill pads "$" + digits to m + 1
      {0x1F, 3, 'F', "$F1f"},
      {0x1F, -4, '.', "$1f.."},     // m < 0 pads the digits at the right
      {0, 1, '0', "$0"},
      {0, 0, '0', "$0"},
      {-1, 0, '0', "$ffffffff"},
      {0x1234, 2, '0', "$1234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntToHexStrA(c.value, c.min_len, c.fill), c.want) << c.value << " " << c.min_len;
    std::u16string wide;
    for (const char* p = c.want; *p != 0; ++p) wide.push_back(static_cast<char16_t>(*p));
    EXPECT_EQ(IntToHexStrW(c.value, c.min_len, static_cast<char16_t>(c.fill)), wide);
  }
  EXPECT_EQ(CardToHexStrA(0, 1, '0'), "$0");
  // A wide fill above 255 is never a hex digit.
  EXPECT_EQ(CardToHexStrW(0x1F, 4, u'\u0130'), u"\u0130\u0130$1f");
}

TEST(Numbers, Int64HexPutsTheHighWordFirst) {
  EXPECT_EQ(Int64ToHexStrA(0x1'0000'0abcLL, 0, '0'), "$100000abc");
  EXPECT_EQ(Int64ToHexStrA(0xabc, 0, '0'), "$abc");
  EXPECT_EQ(Int64ToHexStrA(-1, 0, '0'), "$ffffffffffffffff");
}

TEST(Numbers, DigitsToIntCountsNonDigitsAsZero) {
  struct Case {
    const char* text;
    bool hex;
    int32_t want;
  };
  // A bad character still takes up a decimal place: "12x4" is 1000 + 200 + 0 + 4 = 1204. In hex
  // "1g" is 16 + 0. Overflow wraps at 32 bits, so 4294967296 reads as 0.
  const Case cases[] = {
      {"12x4", false, 1204}, {"-12", false, -12}, {"ff", true, 255},  {"-1A", true, -26},
      {"", false, 0},        {"-", false, 0},     {"1g", true, 16},   {"4294967296", false, 0},
  };
  for (const Case& c : cases) {
    const std::string a = c.text;
    EXPECT_EQ(DigitsToIntA(a.data(), a.size(), c.hex), c.want) << c.text;
    std::u16string w(a.begin(), a.end());
    EXPECT_EQ(DigitsToIntW(w.data(), w.size(), c.hex), c.want) << c.text;
  }
  // The wide form takes the low byte: U+0131 reads as "1".
  const std::u16string w = u"\u0131\u0132";
  EXPECT_EQ(DigitsToIntW(w.data(), w.size(), false), 12);
}

TEST(Numbers, PadAndFill) {
  std::string s = "-5";
  // The count is the number of fill characters to add, not a total length: two zeros turn "-5"
  // into the four characters "-005".
  AddFillA(s, 2, '0', true);
  EXPECT_EQ(s, "-005");
  std::u16string w = u"-5";
  AddFillW(w, 2, u'*', true);
  EXPECT_EQ(w, u"**-5");
  // PadToLengthW does take a total length. The text has four characters, so -6 adds two at the
  // right, and 3 below changes nothing.
  PadToLengthW(w, -6, u'.');
  EXPECT_EQ(w, u"**-5..");
  PadToLengthW(w, 3, u'.');
  EXPECT_EQ(w, u"**-5..");
}

TEST(Numbers, ByteSizeText) {
  struct Case {
    uint64_t bytes;
    const char16_t* want;
  };
  // Decimals are cut, not rounded: 1048575 / 1024 is 1023.999, shown as 1023.99 KB. GB is the
  // largest unit, so 5 TB stays 5120.00 GB.
  const Case cases[] = {
      {0, u"0 Bytes"},
      {1023, u"1023 Bytes"},
      {1024, u"1.00 KB"},
      {1536, u"1.50 KB"},
      {1048575, u"1023.99 KB"},
      {1048576, u"1.00 MB"},
      {1073741824, u"1.00 GB"},
      {5ull << 40, u"5120.00 GB"},
      {~0ull, u"17179869183.99 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteSizeText(c.bytes, u'.'), c.want) << c.bytes;
  EXPECT_EQ(ByteSizeText(1536, u','), u"1,50 KB");
}

TEST(ErrorText, SystemTextsAndTheFallback) {
  EXPECT_EQ(ErrorCodeToTextA(2), "No such file or directory");
  EXPECT_EQ(ErrorCodeToTextW(111), u"Connection refused");
  // 99999 has no system text, so the fallback prints it in hex, 0x1869f.
  EXPECT_EQ(ErrorCodeToTextA(99999), "Error $1869f");
  EXPECT_EQ(ErrorCodeToTextW(0xC0000005), u"Error $c0000005");
}

}  // namespace
}  // namespace vt::crash
