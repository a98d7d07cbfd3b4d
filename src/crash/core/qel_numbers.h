// The crash reporter's number texts: decimal and "$"-prefixed lower-case hexadecimal with fill
// rules, digits back to numbers, and byte sizes. Written once over the character type.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "crash/core/qel_strings.h"

namespace vt::crash {

// In place: `count` fill characters at the left or the right. At the left, a leading "-" stays
// in front of a digit fill ("-5" with two "0" gives "-005").
template <class C>
void AddFill(Str<C>& s, size_t count, C fill, bool at_left) {
  if (!at_left) {
    s.append(count, fill);
    return;
  }
  const bool keep_sign = fill >= C('0') && fill <= C('9') && !s.empty() && s[0] == C('-');
  s.insert(keep_sign ? 1 : 0, count, fill);
}
inline constexpr auto& AddFillA = AddFill<char>;
inline constexpr auto& AddFillW = AddFill<char16_t>;

// In place: pads to at least |n| characters, at the left when n > 0, at the right when n < 0.
template <class C>
void PadToLength(Str<C>& s, int n, C fill) {
  const size_t want = n < 0 ? static_cast<size_t>(-static_cast<int64_t>(n)) : size_t(n);
  if (s.size() < want) AddFill(s, want - s.size(), fill, n > 0);
}
inline constexpr auto& PadToLengthA = PadToLength<char>;
inline constexpr auto& PadToLengthW = PadToLength<char16_t>;

namespace detail {
template <class C>
Str<C> Decimal(uint64_t magnitude, bool negative) {
  C buf[24];
  size_t n = 0;
  do {
    buf[n++] = static_cast<C>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Str<C> out;
  if (negative) out.push_back(C('-'));
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

template <class C>
Str<C> HexDigits(uint64_t v, size_t min_digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Str<C> out;
  do {
    out.insert(out.begin(), static_cast<C>(kDigits[v & 15]));
    v >>= 4;
  } while (v != 0);
  if (out.size() < min_digits) out.insert(0, min_digits - out.size(), C('0'));
  return out;
}

template <class C>
bool IsHexDigit(C c) {
  return (c >= C('0') && c <= C('9')) || (c >= C('a') && c <= C('f')) ||
         (c >= C('A') && c <= C('F'));
}

// The hexadecimal rule: a hex-digit fill pads the digits to m and "$" goes in front; another
// fill pads "$" + digits at the left to m + 1; a negative m pads the digits at the right.
template <class C>
Str<C> DollarHex(Str<C> digits, int m, C fill) {
  if (m < 0) {
    PadToLength(digits, m, fill);
    return C('$') + digits;
  }
  if (IsHexDigit(fill)) {
    PadToLength(digits, m, fill);
    return C('$') + digits;
  }
  Str<C> out = C('$') + digits;
  PadToLength(out, m < std::numeric_limits<int>::max() ? m + 1 : m, fill);
  return out;
}
}  // namespace detail

template <class C>
Str<C> IntToDecStr(int32_t v, int min_len = 0, C fill = C(' ')) {
  const int64_t wide = v;
  Str<C> s = detail::Decimal<C>(static_cast<uint64_t>(wide < 0 ? -wide : wide), wide < 0);
  PadToLength(s, min_len, fill);
  return s;
}
inline constexpr auto& IntToDecStrA = IntToDecStr<char>;
inline constexpr auto& IntToDecStrW = IntToDecStr<char16_t>;

template <class C>
Str<C> CardToDecStr(uint32_t v, int min_len = 0, C fill = C(' ')) {
  Str<C> s = detail::Decimal<C>(v, false);
  PadToLength(s, min_len, fill);
  return s;
}
inline constexpr auto& CardToDecStrA = CardToDecStr<char>;
inline constexpr auto& CardToDecStrW = CardToDecStr<char16_t>;

template <class C>
Str<C> Int64ToDecStr(int64_t v, int min_len = 0, C fill = C(' ')) {
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  Str<C> s = detail::Decimal<C>(magnitude, v < 0);
  PadToLength(s, min_len, fill);
  return s;
}
inline constexpr auto& Int64ToDecStrA = Int64ToDecStr<char>;
inline constexpr auto& Int64ToDecStrW = Int64ToDecStr<char16_t>;

template <class C>
Str<C> CardToHexStr(uint32_t v, int min_len = 0, C fill = C('0')) {
  return detail::DollarHex(detail::HexDigits<C>(v, 0), min_len, fill);
}
inline constexpr auto& CardToHexStrA = CardToHexStr<char>;
inline constexpr auto& CardToHexStrW = CardToHexStr<char16_t>;

// The signed forms write the two's complement.
template <class C>
Str<C> IntToHexStr(int32_t v, int min_len = 0, C fill = C('0')) {
  return CardToHexStr<C>(static_cast<uint32_t>(v), min_len, fill);
}
inline constexpr auto& IntToHexStrA = IntToHexStr<char>;
inline constexpr auto& IntToHexStrW = IntToHexStr<char16_t>;

// The high 32 bits (when not zero) before the low 32 bits padded to 8 digits.
inline std::string Int64ToHexStrA(int64_t v, int min_len = 0, char fill = '0') {
  const auto u = static_cast<uint64_t>(v);
  const auto high = static_cast<uint32_t>(u >> 32);
  std::string digits = detail::HexDigits<char>(static_cast<uint32_t>(u), high != 0 ? 8 : 0);
  if (high != 0) digits = detail::HexDigits<char>(high, 0) + digits;
  return detail::DollarHex(std::move(digits), min_len, fill);
}

// `len` characters of `text` to a number, decimal or hexadecimal: a leading "-" negates and
// every character adds its digit-table value (non-digits count 0). The value wraps at 32 bits.
// The UTF-16 form uses the low byte of each character.
template <class C>
int32_t DigitsToInt(const C* text, size_t len, bool hex) {
  if (text == nullptr || len == 0) return 0;
  const bool negative = text[0] == C('-');
  uint32_t value = 0;
  for (size_t i = negative ? 1 : 0; i < len; ++i) {
    const auto low = static_cast<uint8_t>(static_cast<std::make_unsigned_t<C>>(text[i]) & 0xFF);
    value = value * (hex ? 16u : 10u) + kDigitTable[low];
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}
inline constexpr auto& DigitsToIntA = DigitsToInt<char>;
inline constexpr auto& DigitsToIntW = DigitsToInt<char16_t>;

// The user's locale's decimal separator, "," when it cannot be read; read once and kept.
char16_t LocaleDecimalSeparator();

// A byte count in Bytes, KB, MB or GB (units of 1,024, two decimals, truncated): 1,536 gives
// "1.50 KB" with the separator ".".
std::u16string ByteSizeText(uint64_t bytes, char16_t separator);
inline std::u16string ByteSizeText(uint64_t bytes) {
  return ByteSizeText(bytes, LocaleDecimalSeparator());
}

}  // namespace vt::crash
