// The status line's texts as coloured runs: indexing, indexing done, and a finished search with
// its count emphasised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text.h"

namespace vt::app {

// One run; colours are 0x00BBGGRR.
struct TStatusRun {
  base::String Text;
  uint32_t Color = 0;
  int Size = 8;
  bool Bold = false;
  friend bool operator==(const TStatusRun&, const TStatusRun&) = default;
};

inline constexpr uint32_t kStatusTextColor = 0x383838;
inline constexpr uint32_t kStatusCountColor = 0xE7A20D;
inline constexpr uint32_t kStatusWarningColor = 0x0000C0;

// "Creating index..." while the index threads run.
std::vector<TStatusRun> IndexingRuns();
// "Index Creating completed" once the last has ended; with the roots of the volumes that could
// not be read completely after it, so that nobody takes their partial index for a whole one.
std::vector<TStatusRun> IndexedRuns(const std::vector<base::String>& incomplete = {});
// What is said of a volume that could not be read completely.
base::String ReadIncompleteText();
// What is said of a volume whose device went away while the program ran.
base::String VolumeGoneText();
// Appends what is said of the volumes read incompletely, of those that went away and of those
// whose device holds another volume now (their roots), in a warning colour; nothing for empty lists.
void AppendVolumeRuns(std::vector<TStatusRun>& runs, const std::vector<base::String>& incomplete,
                      const std::vector<base::String>& gone,
                      const std::vector<base::String>& replaced = {});
// What is said of a volume whose device holds another volume now than the one that was read.
base::String VolumeReplacedText();
// Appends what is said of a volume whose watch follows all but `unwatched` of its folders (the
// system's watch limit reached), with the setting that raises the limit.
void AppendFollowedInPartRun(std::vector<TStatusRun>& runs, const base::String& root,
                             size_t unwatched);
// A note after the status line's text (`note` is the start's own text), in a warning colour.
TStatusRun VolumeNoteRun(const base::String& note);
// The finished-search text around `count`; no runs when the language's text has no "%d".
std::vector<TStatusRun> FinishedRuns(int64_t count);

}  // namespace vt::app
