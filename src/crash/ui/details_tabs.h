// The details tabs: their captions from the report's header and sections, the text each tab
// shows, and the rule that an unchanged tab is not built again.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vt::crash {

using NamedTexts = std::vector<std::pair<std::u16string, std::u16string>>;

struct ReportParts {
  NamedTexts header;    // field name, value
  NamedTexts sections;  // title, content; thread stacks first, their titles holding "$"
};

std::vector<std::u16string> DetailsTabCaptions(const ReportParts& report);

// Brings `tabs` in line with `wanted`: captions not wanted are deleted, missing ones inserted
// at their place in the list. True when anything changed.
bool SyncTabCaptions(std::vector<std::u16string>& tabs, const std::vector<std::u16string>& wanted);

struct TabText {
  int tab = -1;  // counted as in a report with a "general" tab
  std::u16string title;
  std::u16string text;
};

// The content of the tab selected at `selection` (-1: none).
TabText DetailsTabText(const ReportParts& report, int selection);

// What the view shows now; Show is true when the view must be built again.
class ShownTab {
 public:
  bool Show(const TabText& next) {
    if (next.tab == tab_ && next.text == text_) return false;
    tab_ = next.tab;
    text_ = next.text;
    return true;
  }

 private:
  int tab_ = -1;
  std::u16string text_;
};

}  // namespace vt::crash
