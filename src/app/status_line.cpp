#include "app/status_line.h"

#include "app/language.h"
#include "app/result_rows.h"

namespace vt::app {

namespace {

TStatusRun Plain(base::String text) {
  return {std::move(text), kStatusTextColor, 8, false};
}

}  // namespace

std::vector<TStatusRun> IndexingRuns() {
  return {Plain(ReadLangString(u"Message", u"Loading", u"Creating index..."))};
}

std::vector<TStatusRun> IndexedRuns(const std::vector<base::String>& incomplete) {
  std::vector<TStatusRun> runs = {
      Plain(ReadLangString(u"Message", u"Loaded", u"Index Creating completed"))};
  if (incomplete.empty()) return runs;
  base::String roots;
  for (const base::String& root : incomplete) roots += (roots.empty() ? u"" : u", ") + root;
  runs.push_back({u" - " + roots + u": " + ReadIncompleteText(), kStatusWarningColor, 8, false});
  return runs;
}

base::String ReadIncompleteText() {
  return ReadLangString(u"Message", u"ReadIncomplete", u"could not be read completely");
}

TStatusRun VolumeNoteRun(const base::String& note) {
  return {u"  " + note, kStatusWarningColor, 8, false};
}

std::vector<TStatusRun> FinishedRuns(int64_t count) {
  auto text = FinishedText(SearchFinishedTemplate(), count);
  if (!text) return {};
  return {Plain(text->Before), {text->Count, kStatusCountColor, 11, true}, Plain(text->After)};
}

}  // namespace vt::app
