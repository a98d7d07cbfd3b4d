/*
 * Turns the keyword box's text into wildcard patterns, supplies the preset lists, and decides
 * whether a search may start. Preset patterns use the same "|" syntax that SplitKeywords reads.
 * CheckSearch returns a reason that RefusalText turns into a message in the current language.
 */
#include "app/search_keywords.h"

#include "app/language.h"

namespace vt::app {

namespace {

base::String Starred(base::StringView piece) {
  base::String pattern;
  if (piece.empty() || piece.front() != u'*') pattern = u"*";
  pattern.append(piece);
  return pattern;
}

}  // namespace

void SplitKeywords(base::StringView keyword, base::StringList& patterns) {
  patterns.Clear();
  size_t bar;
  // Pieces before a bar get only the leading star: "a|*b|c" becomes "*a", "*b" and "*c*".
  while ((bar = keyword.find(u'|')) != base::StringView::npos) {
    base::StringView piece = keyword.substr(0, bar);
    keyword.remove_prefix(bar + 1);
    if (!piece.empty()) patterns.Add(Starred(piece));
  }
  // A keyword ending in a bar stops here, so "abc|" gives "*abc" without the closing star.
  if (keyword.empty()) return;
  base::String last = Starred(keyword);
  // Starred returns at least "*", so back() has a character to read, and a lone "*" is not
  // doubled.
  if (last.back() != u'*') last += u'*';
  patterns.Add(last);
}

const std::array<TKeywordPreset, 6>& KeywordPresets() {
  // Built on the first call and kept, so the returned reference stays valid. The number in each
  // entry is its picture, not its position: Document stands at index 3 with picture 2.
  static const std::array<TKeywordPreset, 6> presets{{
      {u"Images", u"Images", 1, u"*.bmp|*.dib|*.gif|*.jpg|*.jpe|*.ico|*.cur|*.png"},
      {u"Audios", u"Audios", 3, u"*.mp3|*.wav|*.wma|*.mid"},
      {u"Videos", u"Videos", 4, u"*.mp4|*.mpeg|*.avi|*.swf|*.flv|*.wmv|*.rm|*.rmvb"},
      {u"Document", u"Docments", 2, u"*.doc|*.dot|*.xls|*.xlw|*.ppt|*.docx|*.xlsx|*.pptx"},
      {u"Compressed", u"Archive", 5, u"*.zip|*.rar|*.7z|*.bz2|*.gz|*.tar|*.cab"},
      {u"Email", u"Email", 6, u"*.pst|*.eml|*.mab"},
  }};
  return presets;
}

std::optional<base::String> PresetPatterns(int index) {
  const auto& presets = KeywordPresets();
  if (index < 0 || index >= static_cast<int>(presets.size())) return std::nullopt;
  return base::String(presets[index].Patterns);
}

base::String PresetCaption(const TKeywordPreset& preset) {
  return ReadLangString(u"Message", preset.Key, preset.Default);
}

base::String KeywordPlaceholder() {
  return ReadLangString(u"FastFind", u"KeyWord", u"Input KeyWord");
}

TSearchRefusal CheckSearch(bool no_volume_ticked, base::StringView keyword,
                           base::StringView placeholder, size_t volumes) {
  // The order of the tests decides which message appears when several reasons apply.
  if (no_volume_ticked) return TSearchRefusal::kNoVolumeTicked;
  // Trimming serves this test alone; a keyword of blanks, or the placeholder itself, counts as
  // nothing typed.
  if (base::TrimView(keyword).empty() || keyword == placeholder) return TSearchRefusal::kNoKeyword;
  if (volumes == 0) return TSearchRefusal::kNoDriveChecked;
  return TSearchRefusal::kNone;
}

base::String RefusalText(TSearchRefusal refusal) {
  switch (refusal) {
    case TSearchRefusal::kNoVolumeTicked:
      return ReadLangString(u"message", u"SelectHardDrive", u"Please Select a Hard Drives");
    case TSearchRefusal::kNoKeyword:
      return ReadLangString(u"Message", u"NoKeyWord", u"You should to type a keyword to search.");
    case TSearchRefusal::kNoDriveChecked:
      return ReadLangString(u"Message", u"NoDriveChecked",
                            u"You should to choose one or more drives for scan.");
    case TSearchRefusal::kNone:
      break;
  }
  return {};
}

int NextAnimationFrame(int current) {
  // Runs -1 to 0, 13 to 14 and 14 back to 0; a larger value also returns to 0.
  return current > kAnimationFrames - 2 ? 0 : current + 1;
}

}  // namespace vt::app
