/*
 * Maps a report's header and sections to tab captions, and a selected tab back to its title and
 * text. Both directions use the same helpers to tell a leak report, a leading memory dump and the
 * "$" thread sections apart, and they must agree or a tab would show another section's text. Tab 0
 * is the header, tab 1 the joined stacks or the dump, and later tabs hold one section each.
 */
#include "crash/ui/details_tabs.h"

#include <algorithm>

#include "crash/ui/details_text.h"

namespace vt::crash {
namespace {

bool IsThread(const std::u16string& title) { return title.find(u'$') != std::u16string::npos; }

bool IsLeakReport(const ReportParts& r) {
  return !r.header.empty() && details::EqualsNoCase(r.header[0].first, u"allocation number");
}

bool FirstIsMemoryDump(const ReportParts& r) {
  return !r.sections.empty() && details::EqualsNoCase(r.sections[0].first, u"memory dump");
}

// The first section after the first whose title holds no "$".
size_t FirstOtherSection(const ReportParts& r) {
  // The first section is skipped whatever its title. With "main", "thread $1", "modules" the
  // result is 2; with no other section it is the number of sections, or 1 for an empty report.
  if (r.sections.size() < 2) return 1;
  size_t s = 1;
  while (s < r.sections.size() && IsThread(r.sections[s].first)) ++s;
  return s;
}

std::u16string ShortTitle(const std::u16string& title) {
  if (details::EqualsNoCase(title, u"cpu registers")) return u"cpu regs";
  if (details::EqualsNoCase(title, u"disassembling")) return u"disasm";
  return title;
}

}  // namespace

std::vector<std::u16string> DetailsTabCaptions(const ReportParts& r) {
  std::vector<std::u16string> captions;
  if (!IsLeakReport(r)) captions.push_back(u"general");
  std::u16string second = IsLeakReport(r) && FirstIsMemoryDump(r) ? u"memory dump" : u"call stack";
  if (r.sections.size() > 1 && IsThread(r.sections[1].first)) second += u"s";
  captions.push_back(second);
  for (size_t s = FirstOtherSection(r); s < r.sections.size(); ++s)
    captions.push_back(ShortTitle(r.sections[s].first));
  return captions;
}

bool SyncTabCaptions(std::vector<std::u16string>& tabs, const std::vector<std::u16string>& wanted) {
  bool changed = false;
  // Going backwards keeps the indexes still to be visited valid after an erase.
  for (size_t i = tabs.size(); i-- > 0;) {
    if (std::find(wanted.begin(), wanted.end(), tabs[i]) == wanted.end()) {
      tabs.erase(tabs.begin() + static_cast<long>(i));
      changed = true;
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (i < tabs.size() && tabs[i] == wanted[i]) continue;
    // Captions are matched by text, so one already present elsewhere is neither added again nor
    // moved.
    if (std::find(tabs.begin(), tabs.end(), wanted[i]) != tabs.end()) continue;
    // Skipping a repeated caption can leave `tabs` shorter than i; the clamp keeps the position
    // valid.
    tabs.insert(tabs.begin() + static_cast<long>(std::min(i, tabs.size())), wanted[i]);
    changed = true;
  }
  return changed;
}

TabText DetailsTabText(const ReportParts& r, int selection) {
  TabText out;
  if (selection < 0) return out;
  // A leak report has no "general" tab, so its first tab counts as 1.
  out.tab = selection + (IsLeakReport(r) ? 1 : 0);
  const size_t s = FirstOtherSection(r);
  if (out.tab == 0) {
    for (const auto& [name, value] : r.header) {
      if (!out.text.empty()) out.text += u"\r\n";
      out.text += name + u"\t" + value;
    }
  } else if (out.tab == 1 && !FirstIsMemoryDump(r)) {
    for (size_t i = 0; i < s && i < r.sections.size(); ++i) {
      if (i) out.text += u"\r\n\r\n";
      // The ">>" line makes each section's title a caption row and leaves it out of the column
      // search.
      out.text += u">> " + r.sections[i].first + u"\r\n" + r.sections[i].second;
    }
    if (!r.sections.empty()) out.title = r.sections[0].first;
  } else {
    // Tab 2 is the first section after the threads: with s = 3 it gives index 3. A leading memory
    // dump on tab 1 with s = 1 gives index 0.
    const size_t index = static_cast<size_t>(out.tab) + s - 2;
    if (index < r.sections.size()) {
      out.title = r.sections[index].first;
      out.text = r.sections[index].second;
    }
  }
  return out;
}

}  // namespace vt::crash
