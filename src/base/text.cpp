/*
 * Converts between UTF-16 strings and UTF-8, file-name bytes, Latin-1 and numbers, and supplies
 * ASCII case, trimming and markup helpers. Both decoders gather a code point from lead and
 * continuation bytes and append it as UTF-16, but FromUtf8 replaces bad input while FromFileName
 * rejects it. Number parsing trims and narrows the text first, then requires the whole remainder
 * to be consumed.
 */
#include "base/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vt::base {

namespace {

// Puts the high bits in the lead byte and six bits in each following byte: U+20AC becomes E2 82
// AC. Surrogate values are encoded like other three-byte values, which ToFileName relies on;
// ToUtf8 replaces them before calling.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(String& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left after the subtraction are split ten and ten: U+1F600 leaves 0xF600, giving
    // D83D and DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::string ToUtf8(StringView s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
      AppendUtf8(out, cp);
      // Skips the low half, which the pair has already used; otherwise it would also be written as
      // U+FFFD.
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

String FromUtf8(std::string_view s) {
  String out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += char16_t(b);
      ++i;
      continue;
    }
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    // The three-byte test above has no upper bound, so F5 to FF would otherwise pass as three-byte
    // leads.
    if (b >= 0xF5) len = 0;
    uint32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    // A sequence cut off by the end of the input fails here, before the loop could read past it.
    bool ok = len != 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    // Reject overlong forms, surrogates encoded in UTF-8 and values past U+10FFFF.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out += char16_t(0xFFFD);
      // Advances one byte even when several were examined, so decoding resumes at the next byte:
      // E2 82 41 gives two U+FFFD and then "A".
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string ToFileName(StringView name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      AppendUtf8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(name[i + 1]) - 0xDC00));
      ++i;
    } else {
      // An unpaired surrogate goes through as its own three bytes instead of U+FFFD, so distinct
      // names keep distinct bytes.
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Decodes strictly, then encodes the result again to check it. ED A0 80 ED B0 80 decodes to D800
// DC00, which encodes as F0 90 80 80, so the comparison fails. A lone ED A0 80 passes.
bool FromFileName(std::string_view bytes, String& out) {
  out.clear();
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    int len = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3
                                                       : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > bytes.size()) return false;
    uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(bytes[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    AppendUtf16(out, cp);
    i += size_t(len);
  }
  // Two three-byte surrogates that pair up read as the pair, whose bytes are four others.
  return ToFileName(out) == bytes;
}

String FromLatin1(std::string_view s) {
  String out(s.size(), u'\0');
  // The cast to unsigned char prevents sign extension where char is signed: byte E9 becomes
  // U+00E9, not U+FFE9.
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
  return out;
}

char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - 32 : c;
}
char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

String UpperCase(StringView s) {
  String out(s);
  for (auto& c : out) c = AsciiUpper(c);
  return out;
}

String LowerCase(StringView s) {
  String out(s);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

// Folds to upper case, so "_" (5F) sorts after the letters. When one string is a prefix of the
// other, the shorter comes first.
int CompareText(StringView a, StringView b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool SameText(StringView a, StringView b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// The result points into the caller's characters and must not outlive them. Control characters
// count as blanks too, and an all-blank string gives an empty view.
StringView TrimView(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

String Trim(StringView s) {
  return String(TrimView(s));
}

String IntToStr(int64_t v) {
  return FromLatin1(std::to_string(v));
}
String UIntToStr(uint64_t v) {
  return FromLatin1(std::to_string(v));
}

String IntToHex(uint64_t v, int digits) {
  char buf[32];
  // `digits` is a minimum width: 255 with 4 gives "00FF", while a longer value keeps its digits.
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return FromLatin1(buf);
}

std::optional<int64_t> TryStrToInt(StringView s) {
  std::string a = ToUtf8(Trim(s));
  if (a.empty()) return std::nullopt;
  bool neg = false;
  size_t p = 0;
  // The sign precedes the base prefix, so "-$10" is -16. from_chars accepts no sign for an
  // unsigned value, so "--5" fails.
  if (a[p] == '-' || a[p] == '+') neg = a[p++] == '-';
  int base = 10;
  if (p < a.size() && a[p] == '$') {
    base = 16;
    ++p;
  } else if (p + 1 < a.size() && a[p] == '0' && (a[p + 1] == 'x' || a[p + 1] == 'X')) {
    base = 16;
    p += 2;
  }
  // A bare sign or prefix, such as "-" or "$", has no digits left and fails.
  if (p >= a.size()) return std::nullopt;
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(a.data() + p, a.data() + a.size(), u, base);
  if (ec != std::errc() || end != a.data() + a.size()) return std::nullopt;
  // Hexadecimal is a number like decimal, not a bit pattern: what lies outside 64 bits fails.
  if (neg ? u > uint64_t(INT64_MAX) + 1 : u > uint64_t(INT64_MAX)) return std::nullopt;
  // Negating while unsigned lets the magnitude 2^63 become INT64_MIN, whose positive counterpart
  // int64_t cannot hold.
  return neg ? int64_t(0 - u) : int64_t(u);
}

int64_t StrToIntDef(StringView s, int64_t def) {
  return TryStrToInt(s).value_or(def);
}

String FloatToStr(double v) {
  char buf[64];
  // Fifteen significant digits keep 0.1 as "0.1", but doubles that differ only beyond them give
  // the same text.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return FromLatin1(buf);
}

std::optional<double> TryStrToFloat(StringView s) {
  std::string a = ToUtf8(Trim(s));
  if (a.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  // from_chars also accepts "inf" and "nan", which isfinite turns away. It takes no leading plus,
  // so "+1.5" fails.
  if (ec != std::errc() || end != a.data() + a.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) !=
        AsciiUpper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool SameText(StringView a, std::string_view b) {
  // Compares code units with bytes, so a non-ASCII character matches its Latin-1 byte, not its
  // UTF-8 form.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Works in one pass over the input, so the ampersands it inserts are not escaped again; text that
// already holds entities is escaped a second time. Bytes of multibyte UTF-8 characters match no
// case and pass through.
std::string MarkupEscape(std::string_view text, std::string_view apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe;
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace vt::base
