/*
 * Turns file bytes into UTF-16 text and back, and cuts text into lines. DecodeText picks the
 * decoder from the leading mark and returns the encoding with the text, so a caller can hand it to
 * EncodeText to write the same form again.
 */
#include "base/text_file.h"

namespace vt::base {
namespace {

String DecodeUtf16(std::string_view bytes, bool big_endian) {
  String out;
  out.reserve(bytes.size() / 2 + 1);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    // Bytes 41 00 give U+0041 in little-endian order and U+4100 in big-endian.
    out += big_endian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
  }
  if (i < bytes.size()) out += char16_t(0xFFFD);
  return out;
}

std::string EncodeUtf16(StringView text, bool big_endian) {
  std::string out;
  out.reserve(2 + text.size() * 2);
  auto put = [&](char16_t c) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  // Written through the same lambda as the text, the mark takes its byte order: FF FE for
  // little-endian, FE FF for big-endian.
  put(0xFEFF);
  for (char16_t c : text) put(c);
  return out;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {FromUtf8(bytes.substr(3)), TextEncoding::Utf8Bom};
  if (bytes.starts_with("\xFF\xFE"))
    return {DecodeUtf16(bytes.substr(2), false), TextEncoding::Utf16Le};
  if (bytes.starts_with("\xFE\xFF"))
    return {DecodeUtf16(bytes.substr(2), true), TextEncoding::Utf16Be};
  // Unmarked UTF-16 is not detected and is decoded as UTF-8.
  return {FromUtf8(bytes), TextEncoding::Utf8};
}

std::string EncodeText(StringView text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + ToUtf8(text);
    case TextEncoding::Utf16Le:
      return EncodeUtf16(text, false);
    case TextEncoding::Utf16Be:
      return EncodeUtf16(text, true);
    case TextEncoding::Utf8:
      break;
  }
  return ToUtf8(text);
}

std::vector<String> SplitLines(StringView text) {
  std::vector<String> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == StringView::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is skipped as one break: in "a\r\nb" the break is at 1 and the next line starts at 3.
    // Two breaks in a row give an empty line, and a final one ends the loop.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace vt::base
