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

std::u16string HeaderText(TIQEFields& header) {
  header.Lock();
  size_t width = 0;
  for (int i = 0; i < header.ItemCount(); ++i) width = std::max(width, header.Items(i).size());
  std::u16string text;
  for (int i = 0; i < header.ItemCount(); ++i) {
    const std::u16string name = header.Items(i);
    if (i > 0) text += u"\r\n";
    text += name + std::u16string(width + 1 - name.size(), u' ') + u": " +
            OneLine(header.Contents(name));
  }
  header.Unlock();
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
    const size_t to = std::min(content.find(u'\r', from), content.find(u'\n', from));
    const std::u16string line = RightStripped(content.substr(from, to - from));
    text += u"\r\n" + (line.empty() ? std::u16string(u".") : line);
    if (to == std::u16string_view::npos) return;
    from = to + (content.substr(to, 2) == u"\r\n" ? 2 : 1);
  }
}

std::u16string SectionsText(TIQEFields& sections) {
  sections.Lock();
  std::u16string text;
  for (int i = 0; i < sections.ItemCount(); ++i) {
    const std::u16string title = sections.Items(i);
    const bool has_colon = title.find(u':') != std::u16string::npos;
    text += u"\r\n\r\n" + title + (has_colon ? u"" : u":");
    AppendLines(text, sections.Contents(title));
  }
  sections.Unlock();
  return text;
}

}  // namespace

std::string ComposeReportText(TIQEFields& header, TIQEFields& sections) {
  return base::ToUtf8(HeaderText(header) + SectionsText(sections));
}

}  // namespace vt::crash
