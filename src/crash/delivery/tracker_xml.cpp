#include "crash/delivery/tracker_xml.h"

#include "base/text.h"
#include "crash/core/qel_strings.h"
#include "crash/delivery/win_http.h"

namespace vt::crash {
namespace {

// Where the next tag named `name` starts at or after `from` ("<name>", "<name ...>",
// "<name/>"), or npos.
size_t FindOpen(std::string_view xml, std::string_view name, size_t from) {
  const std::string open = "<" + std::string(name);
  for (size_t at = xml.find(open, from); at != std::string_view::npos;
       at = xml.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after < xml.size() && (xml[after] == '>' || xml[after] == ' ' || xml[after] == '/' ||
                               xml[after] == '\t' || xml[after] == '\r' || xml[after] == '\n')) {
      return at;
    }
  }
  return std::string_view::npos;
}

bool IsCdata(std::string_view value) {
  return value.starts_with("<![CDATA[") && value.ends_with("]]>");
}

// The next start tag and end tag of one name, each searched once and kept while it lies ahead
// of the reading position. The position only moves forward, so every byte is searched a
// bounded number of times however deep the elements nest.
class TagScanner {
 public:
  TagScanner(std::string_view xml, std::string_view name)
      : xml_(xml), name_(name), close_("</" + std::string(name) + ">") {}

  size_t NextOpen(size_t from) {
    if (Stale(open_, from)) open_ = FindOpen(xml_, name_, from);
    return *open_;
  }
  size_t NextClose(size_t from) {
    if (Stale(close_at_, from)) close_at_ = xml_.find(close_, from);
    return *close_at_;
  }
  size_t CloseSize() const { return close_.size(); }

 private:
  // None ahead stays true for every later position.
  static bool Stale(const std::optional<size_t>& found, size_t from) {
    return !found || (*found != std::string_view::npos && *found < from);
  }

  std::string_view xml_, name_;
  std::string close_;
  std::optional<size_t> open_, close_at_;
};

}  // namespace

std::string XmlEscape(std::string_view text) {
  return base::MarkupEscape(text, "&apos;");
}

std::vector<std::string_view> XmlChildren(std::string_view xml, std::string_view name) {
  std::vector<std::string_view> out;
  TagScanner tags(xml, name);
  size_t at = tags.NextOpen(0);
  while (at != std::string_view::npos) {
    const size_t tag_end = xml.find('>', at);
    if (tag_end == std::string_view::npos) break;
    if (xml[tag_end - 1] == '/') {
      out.emplace_back();
      at = tags.NextOpen(tag_end + 1);
      continue;
    }
    // Find the matching end tag, counting nested elements of the same name.
    const size_t start = tag_end + 1;
    size_t pos = start, depth = 1, end = std::string_view::npos;
    while (depth > 0) {
      const size_t next_close = tags.NextClose(pos);
      if (next_close == std::string_view::npos) return out;
      const size_t next_open = tags.NextOpen(pos);
      if (next_open != std::string_view::npos && next_open < next_close) {
        const size_t open_end = xml.find('>', next_open);
        if (open_end == std::string_view::npos) return out;
        if (xml[open_end - 1] != '/') ++depth;
        pos = open_end + 1;
      } else {
        if (--depth == 0) end = next_close;
        pos = next_close + tags.CloseSize();
      }
    }
    out.push_back(xml.substr(start, end - start));
    at = tags.NextOpen(pos);
  }
  return out;
}

std::optional<std::string_view> XmlChild(std::string_view xml, std::string_view name) {
  auto all = XmlChildren(xml, name);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string XmlRawText(std::string_view contents) {
  std::string value = StrippedA(contents);
  if (IsCdata(value)) return value.substr(9, value.size() - 12);
  return value;
}

std::string XmlText(std::string_view contents) {
  const std::string value = StrippedA(contents);
  if (IsCdata(value)) return value.substr(9, value.size() - 12);
  return DecodeXmlEntities(value);
}

std::optional<long long> XmlInteger(std::string_view contents) {
  const std::string text = StrippedA(contents);
  size_t i = 0;
  const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (text.size() == i || text.size() - i > 18) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace vt::crash
