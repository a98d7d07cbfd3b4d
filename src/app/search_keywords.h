// The keyword box's rules: the text typed becomes wildcard patterns, the six file-type presets
// fill it with ready lists, a search is refused for want of a drive or a keyword, and the
// Search button's animation steps through its frames.
#pragma once

#include <array>
#include <optional>

#include "base/string_list.h"
#include "base/text.h"

namespace vt::app {

// The keyword as patterns: split at "|", empty pieces skipped, "*" put in front of every piece
// that lacks one and behind the last piece when it lacks one. Nothing is trimmed or folded.
void SplitKeywords(base::StringView keyword, base::StringList& patterns);

// A preset of the keyword box: its caption from section "Message" (`Key`, else `Default`), its
// picture in the presets' image list and the patterns it puts into the box.
struct TKeywordPreset {
  const char16_t* Key;
  const char16_t* Default;
  int ImageIndex;
  const char16_t* Patterns;
};
const std::array<TKeywordPreset, 6>& KeywordPresets();
// The patterns of preset `index`; none for an index that is not a preset.
std::optional<base::String> PresetPatterns(int index);
base::String PresetCaption(const TKeywordPreset& preset);

// The grey text an empty keyword box shows.
base::String KeywordPlaceholder();

// Why a search does not start; kNone when it may.
enum class TSearchRefusal { kNone, kNoVolumeTicked, kNoKeyword, kNoDriveChecked };
// `no_volume_ticked`: the drive box's flag; `volumes`: the ticked items that have a volume.
TSearchRefusal CheckSearch(bool no_volume_ticked, base::StringView keyword,
                           base::StringView placeholder, size_t volumes);
// The message shown for a refusal (empty for kNone).
base::String RefusalText(TSearchRefusal refusal);

// The Search button's animation: -1 is no frame; frames 0 to 14 run round.
inline constexpr int kAnimationFrames = 15;
int NextAnimationFrame(int current);

}  // namespace vt::app
