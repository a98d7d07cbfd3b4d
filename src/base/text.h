// The system's string is UTF-16 (std::u16string). These helpers convert at the edges,
// where the OS or a library wants UTF-8, and give the few text operations every library needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::base {

using String = std::u16string;
using StringView = std::u16string_view;

// The host path delimiter.
inline constexpr char16_t PathDelim = u'/';

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(StringView s);
// UTF-8 to UTF-16. Malformed sequences become U+FFFD, one per bad byte.
String FromUtf8(std::string_view s);
// A file name's bytes, as the kernel and the file-system drivers give them, and its UTF-16 form.
// A driver that keeps UTF-16 names (ntfs-3g) gives an unpaired surrogate in the surrogate's own
// three-byte form (ED A0 80 for U+D800), so each of those units has its bytes, and every UTF-16
// name converts to bytes and back unchanged. FromFileName fails (`out` unspecified) on bytes that
// no UTF-16 name gives: malformed bytes, or a pair spelled as two three-byte forms.
std::string ToFileName(StringView name);
bool FromFileName(std::string_view bytes, String& out);
// Latin-1 / ASCII literal to UTF-16, byte for code unit.
String FromLatin1(std::string_view s);

// The lead (high) and trail (low) units of a UTF-16 surrogate pair.
inline constexpr bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
inline constexpr bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// ASCII-only case mapping: letters outside A-Z / a-z are left alone.
char16_t AsciiUpper(char16_t c);
char16_t AsciiLower(char16_t c);
String UpperCase(StringView s);
String LowerCase(StringView s);
// ASCII case-insensitive comparison (<0, 0, >0) and equality.
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);

// Whitespace (<= U+0020) trimmed from both ends.
String Trim(StringView s);
// The same part of `s` as Trim, without a copy.
StringView TrimView(StringView s);

// Integers and floats to text and back.
String IntToStr(int64_t v);
String UIntToStr(uint64_t v);
String IntToHex(uint64_t v, int digits);
// Decimal, or hexadecimal with a leading "$" or "0x"; surrounding blanks allowed. Either way the
// value must fit in 64 bits with its sign ("$FFFFFFFFFFFFFFFF" fails, it does not read as -1).
std::optional<int64_t> TryStrToInt(StringView s);
int64_t StrToIntDef(StringView s, int64_t def);
String FloatToStr(double v);
std::optional<double> TryStrToFloat(StringView s);

// The ASCII case mapping and comparison on narrow strings, byte by byte; bytes outside
// A-Z / a-z are left alone.
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// A UTF-16 string against a Latin-1 one: SameText(a, FromLatin1(b)) without the copy.
bool SameText(StringView a, std::string_view b);

// Markup text: "&", "<", ">" and '"' as entities, and "'" as `apostrophe` (HTML has no "&apos;"
// of its own, XML has), so the text can stand inside an element or a quoted attribute.
std::string MarkupEscape(std::string_view text, std::string_view apostrophe);

}  // namespace vt::base
