/*
 * Builds the case and digit tables and the character sets, and compares and converts text. The
 * tables are constant-initialized, so other static initializers can use them; the two sets are
 * built on first call.
 */
#include "crash/core/qel_strings.h"

#include <algorithm>

#include "base/text.h"

namespace vt::crash {
namespace {

constexpr uint8_t kMaskByte = 0x5A;

constexpr auto MakeCaseTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c + 32);
  // These four do not follow the +32 rule (138 to 154 is 16), so they are set singly.
  t[138] = 154;
  t[140] = 156;
  t[142] = 158;
  t[159] = 255;
  for (unsigned c = 192; c <= 222; ++c)
    if (c != 215) t[c] = static_cast<uint8_t>(c + 32);
  return t;
}

constexpr auto MakeDigitTable() {
  // Bytes that are not digits stay 0, so DigitsToInt reads decimal "1x2" as 102.
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 10; ++c) t['0' + c] = static_cast<uint8_t>(c);
  for (unsigned c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<uint8_t>(10 + c);
    t['a' + c] = static_cast<uint8_t>(10 + c);
  }
  return t;
}

}  // namespace

const std::array<uint8_t, 256> kCaseTable = MakeCaseTable();
const std::array<uint8_t, 256> kDigitTable = MakeDigitTable();

CharSet MakeCharSet(unsigned first, unsigned last) {
  CharSet set;
  // The second bound caps the set at 255; a first above last gives an empty set.
  for (unsigned c = first; c <= last && c < 256; ++c) set.set(c);
  return set;
}

const CharSet& BlankSet() {
  static const CharSet set = MakeCharSet(0, 32);
  return set;
}

const CharSet& TextSet() {
  static const CharSet set = MakeCharSet(33, 255);
  return set;
}

int CompareNoCaseW(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = int(FoldChar(a[i])) - int(FoldChar(b[i]));
    if (d != 0) return d;
  }
  // With equal common parts the shorter text sorts first: "ab" against "ABC" gives -1.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

std::string UnmaskStr(std::string_view masked) {
  std::string out(masked);
  // XOR with a fixed byte is its own inverse, so a second pass restores the input.
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ kMaskByte);
  return out;
}

std::string WideLowBytesToAnsi(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    // Text behind the first NUL is dropped, and characters above 255 lose their high byte: 0x0141
    // becomes "A".
    if (c == 0) break;
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::u16string Utf8StrToWide(std::string_view s) { return base::FromUtf8(s); }

std::string WideToUtf8Str(std::u16string_view s) { return base::ToUtf8(s); }

}  // namespace vt::crash
