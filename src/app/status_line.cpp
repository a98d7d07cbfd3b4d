/*
 * Turns the program's state into runs of text, each with one colour, size and weight. The wording
 * comes from the language file, with the English text given in the call as the fallback. Notes on
 * volumes are appended to runs the caller already has and bring their own " - " in front, so they
 * follow any text.
 */
#include "app/status_line.h"

#include <string>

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
  AppendVolumeRuns(runs, incomplete, {});
  return runs;
}

base::String ReadIncompleteText() {
  return ReadLangString(u"Message", u"ReadIncomplete", u"could not be read completely");
}

base::String VolumeGoneText() {
  return ReadLangString(u"Message", u"VolumeGone", u"went away");
}

base::String VolumeReplacedText() {
  return ReadLangString(u"Message", u"VolumeReplaced",
                        u"changed since it was read: the next start lists it anew");
}

namespace {

// " - /media/a/, sdb1:/: what", in the warning colour; nothing without roots.
void AppendRootsRun(std::vector<TStatusRun>& runs, const std::vector<base::String>& roots,
                    const base::String& what) {
  if (roots.empty()) return;
  base::String listed;
  for (const base::String& root : roots) listed += (listed.empty() ? u"" : u", ") + root;
  runs.push_back({u" - " + listed + u": " + what, kStatusWarningColor, 8, false});
}

}  // namespace

void AppendVolumeRuns(std::vector<TStatusRun>& runs, const std::vector<base::String>& incomplete,
                      const std::vector<base::String>& gone,
                      const std::vector<base::String>& replaced) {
  // The order of the notes is fixed, and each list makes at most one run however many roots it
  // holds. A root that is in two lists is named in both.
  AppendRootsRun(runs, incomplete, ReadIncompleteText());
  AppendRootsRun(runs, gone, VolumeGoneText());
  AppendRootsRun(runs, replaced, VolumeReplacedText());
}

void AppendFollowedInPartRun(std::vector<TStatusRun>& runs, const base::String& root,
                             size_t unwatched) {
  base::String text =
      ReadLangString(u"Message", u"FollowedInPart",
                     u"%d folders are not followed (raise fs.inotify.max_user_watches)");
  // The number is put in by search and replace, not by a printf format, so other percent signs in
  // a translation stay as they are. With 120 folders the English text begins "120 folders are not
  // followed"; a translation without "%d" is shown without the number.
  size_t at = text.find(u"%d");
  if (at != base::String::npos) text.replace(at, 2, base::FromUtf8(std::to_string(unwatched)));
  runs.push_back({u" - " + root + u": " + text, kStatusWarningColor, 8, false});
}

TStatusRun VolumeNoteRun(const base::String& note) {
  return {u"  " + note, kStatusWarningColor, 8, false};
}

// A run has one size and colour, so the count needs its own: "Found %d files" with 12 gives "Found
// ", "12" and " files", the middle one bold at size 11.
std::vector<TStatusRun> FinishedRuns(int64_t count) {
  auto text = FinishedText(SearchFinishedTemplate(), count);
  if (!text) return {};
  return {Plain(text->Before), {text->Count, kStatusCountColor, 11, true}, Plain(text->After)};
}

}  // namespace vt::app
