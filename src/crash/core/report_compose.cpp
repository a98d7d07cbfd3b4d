/*
 * Writes the two lists as one text, header block first, each list locked only for its own pass.
 * Entry texts go through TextOf, which alone decides whether a pending entry is reworded, so both
 * parts treat an unfinished report alike. Line breaks carry the structure: a header value is
 * squeezed into one line, while section content is split and rewritten line by line.
 */
#include "crash/core/report_compose.h"

#include <algorithm>

#include "base/text.h"

namespace vt::crash {
namespace {

std::u16string OneLine(std::u16string text) {
  for (size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.replace(at, 2, u" ");
  for (char16_t& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
  for (size_t at; (at = text.find(u"  ")) != std::u16string::npos;) text.erase(at, 1);
  return text;
}

// The entry's text, or what it says in a report saved at the end while it is still pending.
std::u16string TextOf(TIQEFields& list, const std::u16string& name,
                      const std::map<std::u16string, PendingText>* pending) {
  std::u16string text = list.Contents(name);
  if (!pending) return text;
  const auto it = pending->find(name);
  // Equality with the placeholder is what marks an entry as unfinished; once its completion has
  // set another text, that text is kept.
  return it != pending->end() && text == it->second.placeholder ? it->second.at_the_end : text;
}

std::u16string HeaderText(TIQEFields& header, const SavedAtTheEnd* end) {
  std::vector<std::pair<std::u16string, std::u16string>> fields;
  header.Lock();
  for (int i = 0; i < header.ItemCount(); ++i) {
    const std::u16string name = header.Items(i);
    fields.emplace_back(name, TextOf(header, name, end ? &end->header : nullptr));
  }
  header.Unlock();
  // Added before the width is measured, so that these names count for the column too.
  if (end) fields.insert(fields.end(), end->ended_by.begin(), end->ended_by.end());
  size_t width = 0;
  for (const auto& field : fields) width = std::max(width, field.first.size());
  std::u16string text;
  for (const auto& [name, value] : fields) {
    if (!text.empty()) text += u"\r\n";
    // With a longest name of 16 characters, a name of 9 gets 8 blanks before the colon and the
    // longest gets 1.
    text += name + std::u16string(width + 1 - name.size(), u' ') + u": " + OneLine(value);
  }
  return text;
}

std::u16string RightStripped(std::u16string_view line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] <= u' ') --end;
  return std::u16string(line.substr(0, end));
}

void AppendLines(std::u16string& text, std::u16string_view content) {
  size_t from = 0;
  while (true) {
    // With no break left both searches give npos, and the last line takes the rest. Empty content
    // still gives one "." line, and a trailing break adds one.
    const size_t to = std::min(content.find(u'\r', from), content.find(u'\n', from));
    const std::u16string line = RightStripped(content.substr(from, to - from));
    text += u"\r\n" + (line.empty() ? std::u16string(u".") : line);
    if (to == std::u16string_view::npos) return;
    // CR LF counts as one break; stepping by 1 there would produce a false empty line.
    from = to + (content.substr(to, 2) == u"\r\n" ? 2 : 1);
  }
}

std::u16string SectionsText(TIQEFields& sections, const SavedAtTheEnd* end) {
  sections.Lock();
  std::u16string text;
  for (int i = 0; i < sections.ItemCount(); ++i) {
    const std::u16string title = sections.Items(i);
    const bool has_colon = title.find(u':') != std::u16string::npos;
    text += u"\r\n\r\n" + title + (has_colon ? u"" : u":");
    AppendLines(text, TextOf(sections, title, end ? &end->sections : nullptr));
  }
  sections.Unlock();
  return text;
}

}  // namespace

std::string ComposeReportText(TIQEFields& header, TIQEFields& sections,
                              const SavedAtTheEnd* at_the_end) {
  return base::ToUtf8(HeaderText(header, at_the_end) + SectionsText(sections, at_the_end));
}

}  // namespace vt::crash
