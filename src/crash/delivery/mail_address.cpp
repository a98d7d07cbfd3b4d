/*
 * Splits, checks and encodes mail addresses, and provides the byte escaping used for encoded words
 * and URLs. CountMailAddresses brings a typed list into a plain comma-separated form, which
 * MailAddressAt then indexes. EscapeBytes does the escaping from a table in which a set bit means
 * that the byte must be escaped.
 */
#include "crash/delivery/mail_address.h"

#include "base/text.h"
#include "crash/core/base64.h"

namespace vt::crash {
namespace {

bool IsBlankOrComma(char16_t c) {
  return c <= u' ' || c == u',';
}

}  // namespace

bool NeedsWideText(std::u16string_view text) {
  for (char16_t c : text) {
    if (c > 0xFF) return true;
  }
  return false;
}

std::string AnsiText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // One byte for each UTF-16 unit, so a character made of a surrogate pair gives two question
  // marks.
  for (char16_t c : text) out.push_back(c > 0xFF ? '?' : static_cast<char>(c));
  return out;
}

int CountMailAddresses(std::u16string& list) {
  std::u16string out;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (IsBlankOrComma(list[i]) || list[i] == u';')) ++i;
    size_t end = i;
    while (end < list.size() && list[end] != u',' && list[end] != u';') ++end;
    size_t last = end;
    while (last > i && list[last - 1] <= u' ') --last;
    if (last > i) {
      if (!out.empty()) out.push_back(u',');
      out.append(list, i, last - i);
    }
    i = end;
  }
  list = out;
  if (list.empty()) return 0;
  // Commas plus one is the exact count because empty entries were dropped above.
  int count = 1;
  for (char16_t c : list) count += c == u',';
  return count;
}

// `n` counts from 0, and past the last entry the result is empty. Expects the form
// CountMailAddresses leaves, as nothing is trimmed here.
std::u16string MailAddressAt(std::u16string_view list, int n) {
  size_t start = 0;
  for (int k = 0; k < n; ++k) {
    const size_t comma = list.find(u',', start);
    if (comma == std::u16string_view::npos) return {};
    start = comma + 1;
  }
  const size_t end = list.find(u',', start);
  return std::u16string(list.substr(start, end == std::u16string_view::npos ? end : end - start));
}

std::string EncodeMailAddress(std::u16string_view address, bool with_name) {
  const size_t lt = address.find(u'<');
  // A bare address has no name to keep and is only put in brackets, whatever `with_name` says.
  if (lt == std::u16string_view::npos) return "<" + AnsiText(address) + ">";
  const std::string rest = AnsiText(address.substr(lt));
  if (!with_name) return rest;
  std::u16string_view name = address.substr(0, lt);
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  if (!name.empty() && NeedsWideText(name)) {
    // An RFC 2047 encoded word: the name as UTF-8 in base64. It is used only when a character does
    // not fit in one byte; other names go out as single bytes.
    return "=?UTF-8?B?" + Base64EncodeStr(base::ToUtf8(name)) + "?= " + rest;
  }
  return AnsiText(name) + " " + rest;
}

ByteSet MakeByteSet(std::string_view kept) {
  ByteSet set;
  // Starts with all 256 bytes marked for escaping and clears the kept ones, so control bytes and
  // those above 127 stay marked.
  set.set();
  for (char c : kept) set.reset(static_cast<unsigned char>(c));
  return set;
}

const ByteSet& QWordEscapes() {
  static const ByteSet set =
      MakeByteSet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return set;
}

const ByteSet& MailtoEscapes() {
  static const ByteSet set =
      MakeByteSet(".0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return set;
}

char HexDigitChar(unsigned value) {
  // Uses the low four bits only, which lets EscapeBytes pass a whole byte for its second digit.
  return "0123456789ABCDEF"[value & 15];
}

std::string EscapeBytes(std::string_view text, const ByteSet& escaped, char escape) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Without the cast, a byte above 127 could turn negative and index outside the table. With "%"
    // as the escape, a space becomes "%20" and 0xC3 becomes "%C3".
    const auto b = static_cast<unsigned char>(c);
    if (!escaped.test(b)) {
      out.push_back(c);
      continue;
    }
    out.push_back(escape);
    out.push_back(HexDigitChar(b >> 4));
    out.push_back(HexDigitChar(b));
  }
  return out;
}

}  // namespace vt::crash

namespace vt::crash {

bool IsValidMailAddress(std::u16string_view text) {
  if (text.empty() || text.front() <= u' ' || text.back() <= u' ') return false;
  // Searching from 1 demands at least one character before the "@".
  const size_t at = text.find(u'@', 1);
  if (at == std::u16string_view::npos || text.find(u'.', at + 1) == std::u16string_view::npos) return false;
  const size_t last_at = text.rfind(u'@');
  if (text.front() == u'.' || text.back() == u'.' || (last_at + 1 < text.size() && text[last_at + 1] == u'.'))
    return false;
  auto word = [](char16_t c) {
    return c == u'\'' || c == u'+' || c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') ||
           (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  size_t words = 0, dots = 0;
  std::u16string rest;
  for (char16_t c : text) {
    if (word(c))
      ++words;
    else if (c == u'.')
      ++dots;
    else
      rest.push_back(c);
  }
  return words > 0 && dots > 0 && rest == u"@";
}

}  // namespace vt::crash
