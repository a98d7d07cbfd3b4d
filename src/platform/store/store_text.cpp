/*
 * Defines the text form of key paths, value names and typed values in the store's files. Names and
 * text are percent-escaped so that the format's own separators stay unambiguous; binary and DWORD
 * data are written as hexadecimal digits. Key looks up sections and entries by the escaped forms
 * made here, so a change to the escaping would leave existing entries unfound. Decoding yields
 * nullopt for a malformed value, which Key::Read passes on just as it does for a missing one.
 */
#include "platform/store/store_text.h"

#include <string_view>

namespace vt::store {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F ||
         std::string_view("%[];=,@\\\"").find(static_cast<char>(c)) != std::string_view::npos;
}

// Works on UTF-8 bytes, so "é" becomes "%C3%A9". The result is pure ASCII, which is why the
// Latin-1 conversion loses nothing.
base::String Escape(base::StringView text) {
  std::string out;
  for (unsigned char c : base::ToUtf8(text)) {
    if (!NeedsEscape(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return base::FromLatin1(out);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A "%" not followed by two hexadecimal digits stays as it is.
base::String Unescape(base::StringView text) {
  std::string in = base::ToUtf8(text), out;
  for (size_t i = 0; i < in.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A", while "%4" at the end is copied
    // unchanged.
    int hi = in[i] == '%' && i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
    int lo = hi >= 0 ? HexDigit(in[i + 2]) : -1;
    if (lo < 0) {
      out += in[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return base::FromUtf8(out);
}

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part.
std::vector<base::String> Split(base::StringView text, char16_t sep) {
  std::vector<base::String> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(sep, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == base::StringView::npos) return parts;
    start = end + 1;
  }
}

base::String HexOf(const std::string& bytes) {
  base::String out;
  for (unsigned char c : bytes) {
    out += static_cast<char16_t>(kHex[c >> 4]);
    out += static_cast<char16_t>(kHex[c & 15]);
  }
  return out;
}

std::optional<std::string> BytesOfHex(base::StringView hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::optional<Value> DecodeDWord(base::StringView hex) {
  auto bytes = BytesOfHex(hex);
  // Exactly eight digits are accepted, most significant first: "0000001F" is 31.
  if (!bytes || bytes->size() != 4) return std::nullopt;
  uint32_t dword = 0;
  for (unsigned char c : *bytes) dword = dword << 8 | c;
  return Value::OfDWord(dword);
}

}  // namespace

base::String SectionOfPath(base::StringView path) {
  base::String section;
  for (const base::String& part : Split(path, u'\\')) {
    // Leading, trailing and doubled backslashes vanish, so "\Software\\My App\" and "Software\My
    // App" both name the section "Software\My%20App".
    if (part.empty()) continue;
    if (!section.empty()) section += u'\\';
    section += Escape(part);
  }
  return section.empty() ? base::String(kRootSection) : section;
}

base::String EntryOfName(base::StringView name) {
  // A value really named "@" is escaped to "%40", so it cannot collide with the default value's
  // entry.
  return name.empty() ? u"@" : Escape(name);
}

base::String EncodeValue(const Value& value) {
  switch (value.type) {
    case ValueType::String:
      return u"sz:" + Escape(value.text);
    case ValueType::ExpandString:
      return u"expand:" + Escape(value.text);
    case ValueType::MultiString: {
      base::String out = u"multi:";
      for (size_t i = 0; i < value.lines.size(); ++i) {
        if (i > 0) out += u',';
        // A comma within a line becomes "%2C", leaving bare commas as separators only.
        out += Escape(value.lines[i]);
      }
      return out;
    }
    case ValueType::Binary:
      return u"hex:" + HexOf(value.bytes);
    case ValueType::DWord:
      return u"dword:" + base::IntToHex(value.dword, 8);
  }
  return {};
}

std::optional<Value> DecodeValue(base::StringView text) {
  // Escape leaves colons alone, so only the first one ends the type: "sz:a:b" holds "a:b".
  size_t colon = text.find(u':');
  if (colon == base::StringView::npos) return std::nullopt;
  base::StringView type = text.substr(0, colon), data = text.substr(colon + 1);
  if (type == u"sz") return Value::OfString(Unescape(data));
  if (type == u"expand") return Value::OfExpandString(Unescape(data));
  if (type == u"multi") {
    std::vector<base::String> lines;
    // Split would turn empty data into one empty line; the check makes "multi:" read as no lines.
    if (!data.empty()) {
      for (const base::String& line : Split(data, u',')) lines.push_back(Unescape(line));
    }
    return Value::OfMultiString(std::move(lines));
  }
  if (type == u"hex") {
    auto bytes = BytesOfHex(data);
    if (!bytes) return std::nullopt;
    return Value::OfBinary(std::move(*bytes));
  }
  if (type == u"dword") return DecodeDWord(data);
  return std::nullopt;
}

}  // namespace vt::store
