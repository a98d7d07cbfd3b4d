/*
 * Turns a profile's bytes into lines and back, keeping the encoding and the line break for the
 * rewrite. The two vectors must stay in step: searches read parsed, ToBytes writes lines, and
 * Insert and Erase change both at the same index. Positions found by a search go stale once lines
 * at or before them are inserted or erased.
 */
#include "base/ini_document.h"

namespace vt::base {

IniDocument IniDocument::FromBytes(const std::optional<std::string>& bytes) {
  IniDocument doc;
  if (!bytes) return doc;
  DecodedText decoded = DecodeText(*bytes);
  doc.encoding = decoded.encoding;
  // A file written with bare LF keeps bare LF; anything else gets the system's CR LF.
  size_t lf = decoded.text.find(u'\n');
  // Only the first line feed decides. Testing for 0 first keeps lf - 1 from wrapping.
  if (lf != String::npos && (lf == 0 || decoded.text[lf - 1] != u'\r')) doc.crlf = false;
  doc.lines = SplitLines(decoded.text);
  doc.parsed.reserve(doc.lines.size());
  for (const String& line : doc.lines) doc.parsed.push_back(ParseIniLine(line));
  return doc;
}

std::string IniDocument::ToBytes() const {
  StringView line_break = crlf ? u"\r\n" : u"\n";
  String text;
  for (const String& line : lines) {
    text += line;
    // The last line gets a break too.
    text += line_break;
  }
  return EncodeText(text, encoding);
}

std::optional<IniDocument::Range> IniDocument::FindSection(StringView name) const {
  String wanted = Trim(name);
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].kind != IniLine::Kind::Section || !SameText(parsed[i].name, wanted)) continue;
    size_t end = i + 1;
    while (end < parsed.size() && parsed[end].kind != IniLine::Kind::Section) ++end;
    // A header directly followed by another gives {i, i + 1}, a section without entries.
    return Range{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(StringView section, StringView key) const {
  auto range = FindSection(section);
  if (!range) return std::nullopt;
  String wanted = Trim(key);
  for (size_t i = range->first + 1; i < range->end; ++i)
    if (parsed[i].kind == IniLine::Kind::Entry && SameText(parsed[i].name, wanted)) return i;
  return std::nullopt;
}

void IniDocument::Insert(size_t at, String line) {
  // Parsed first, because the next statement moves the line away.
  parsed.insert(parsed.begin() + static_cast<ptrdiff_t>(at), ParseIniLine(line));
  lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::move(line));
}

void IniDocument::Erase(size_t first, size_t end) {
  lines.erase(lines.begin() + static_cast<ptrdiff_t>(first),
              lines.begin() + static_cast<ptrdiff_t>(end));
  parsed.erase(parsed.begin() + static_cast<ptrdiff_t>(first),
               parsed.begin() + static_cast<ptrdiff_t>(end));
}

}  // namespace vt::base
