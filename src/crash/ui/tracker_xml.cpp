/*
 * Picks elements, texts and numbers out of XML by searching the text, without building a tree.
 * XmlChildren finds start tags through FindOpen and pairs them with their end tags, and XmlChild
 * takes its first result; XmlText and XmlInteger then turn such contents into values. The element
 * functions return views into the caller's text, so that text must outlive them.
 */
#include "crash/ui/tracker_xml.h"

#include "base/text.h"
#include "crash/core/qel_strings.h"
#include "crash/ui/win_http.h"

namespace vt::crash {
namespace {

// Where the next tag named `name` starts at or after `from` ("<name>", "<name ...>",
// "<name/>"), or npos.
size_t FindOpen(std::string_view xml, std::string_view name, size_t from) {
  const std::string open = "<" + std::string(name);
  for (size_t at = xml.find(open, from); at != std::string_view::npos;
       at = xml.find(open, at + 1)) {
    const size_t after = at + open.size();
    // The character after the name must end it, or a search for "item" would stop at "items".
    if (after < xml.size() && (xml[after] == '>' || xml[after] == ' ' || xml[after] == '/' ||
                               xml[after] == '\t' || xml[after] == '\r' || xml[after] == '\n')) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  return base::MarkupEscape(text, "&apos;");
}

std::vector<std::string_view> XmlChildren(std::string_view xml, std::string_view name) {
  std::vector<std::string_view> out;
  const std::string close = "</" + std::string(name) + ">";
  size_t at = FindOpen(xml, name, 0);
  while (at != std::string_view::npos) {
    const size_t tag_end = xml.find('>', at);
    if (tag_end == std::string_view::npos) break;
    // A self-closing element has no end tag to look for; it gives an empty view, so it still
    // counts as present.
    if (xml[tag_end - 1] == '/') {
      out.emplace_back();
      at = FindOpen(xml, name, tag_end + 1);
      continue;
    }
    // Find the matching end tag, counting nested elements of the same name.
    const size_t start = tag_end + 1;
    // With one element nested in another of the same name, depth runs 1, 2, 1, 0, and the outer
    // contents keep the inner element whole.
    size_t pos = start, depth = 1, end = std::string_view::npos;
    while (depth > 0) {
      const size_t next_close = xml.find(close, pos);
      // An element that is never closed ends the scan, but those completed before it are still
      // returned.
      if (next_close == std::string_view::npos) return out;
      const size_t next_open = FindOpen(xml, name, pos);
      if (next_open != std::string_view::npos && next_open < next_close) {
        const size_t open_end = xml.find('>', next_open);
        if (open_end == std::string_view::npos) return out;
        if (xml[open_end - 1] != '/') ++depth;
        pos = open_end + 1;
      } else {
        if (--depth == 0) end = next_close;
        pos = next_close + close.size();
      }
    }
    out.push_back(xml.substr(start, end - start));
    // Resumes behind the end tag, so same-named elements inside the one just stored are not listed
    // separately.
    at = FindOpen(xml, name, pos);
  }
  return out;
}

std::optional<std::string_view> XmlChild(std::string_view xml, std::string_view name) {
  auto all = XmlChildren(xml, name);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string XmlText(std::string_view contents) {
  std::string value = StrippedA(contents);
  // The opening marker has 9 characters and the closing one 3: a value of 15 leaves 3, returned
  // without decoding because entities have no meaning in CDATA.
  if (value.starts_with("<![CDATA[") && value.ends_with("]]>")) {
    return value.substr(9, value.size() - 12);
  }
  return DecodeXmlEntities(value);
}

std::optional<long long> XmlInteger(std::string_view contents) {
  const std::string text = StrippedA(contents);
  size_t i = 0;
  const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  // Eighteen digits stay below the limit of long long, so the loop cannot overflow; leading zeros
  // count towards them. A lone sign or empty text gives no number.
  if (text.size() == i || text.size() - i > 18) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace vt::crash
