/*
 * Checks the steps between the search box and a search: CheckSearch decides whether a search may
 * start, SplitKeywords turns the typed text into wildcard patterns, and the presets supply
 * ready-made texts of the same form. A last test steps the frames of the animation. Captions and
 * messages come from the process-wide language setting, so tests that compare them set it first.
 */
#include "app/search_keywords.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/language.h"

namespace vt::app {
namespace {

std::vector<base::String> Split(base::StringView keyword) {
  base::StringList list;
  // An entry is already in the list, so the comparisons fail if SplitKeywords adds to old patterns
  // instead of replacing them.
  list.Add(u"left over from an earlier search");
  SplitKeywords(keyword, list);
  std::vector<base::String> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

TEST(SplitKeywords, MakesWildcardPatterns) {
  struct Case {
    const char16_t* keyword;
    std::vector<base::String> patterns;
  };
  // Each part gets a '*' in front unless it has one, and empty parts are dropped. Only the text
  // after the last '|' also gets a '*' behind: "a|b" gives "*a", which matches names ending in a,
  // and "*b*", which matches names containing b. "*.txt|" has nothing after its bar, so its
  // pattern stays open at the front only.
  const Case cases[] = {
      {u"abc", {u"*abc*"}},
      {u"a|b", {u"*a", u"*b*"}},
      {u"|abc", {u"*abc*"}},
      {u"|", {}},
      {u"", {}},
      {u"||", {}},
      {u"report|*.txt", {u"*report", u"*.txt*"}},
      {u"*.txt|", {u"*.txt"}},
      {u"*x*", {u"*x*"}},
      {u" a | b ", {u"* a ", u"* b *"}},  // blanks stay
      {u"ABC", {u"*ABC*"}},               // the filter folds, not this
      {u"*.mp3|*.wav|*.wma|*.mid", {u"*.mp3", u"*.wav", u"*.wma", u"*.mid*"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.keyword), c.patterns) << base::ToUtf8(c.keyword);
}

TEST(KeywordPresets, HaveTheirCaptionsImagesAndPatterns) {
  SetLanguageFilePath(u"");
  struct Case {
    const char16_t* caption;
    int image;
    const char16_t* patterns;
  };
  const Case cases[] = {
      {u"Images", 1, u"*.bmp|*.dib|*.gif|*.jpg|*.jpe|*.ico|*.cur|*.png"},
      {u"Audios", 3, u"*.mp3|*.wav|*.wma|*.mid"},
      {u"Videos", 4, u"*.mp4|*.mpeg|*.avi|*.swf|*.flv|*.wmv|*.rm|*.rmvb"},
      {u"Docments", 2, u"*.doc|*.dot|*.xls|*.xlw|*.ppt|*.docx|*.xlsx|*.pptx"},
      {u"Archive", 5, u"*.zip|*.rar|*.7z|*.bz2|*.gz|*.tar|*.cab"},
      {u"Email", 6, u"*.pst|*.eml|*.mab"},
  };
  // An ASSERT, because the loop below indexes both lists by the same position.
  ASSERT_EQ(KeywordPresets().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PresetCaption(KeywordPresets()[i]), cases[i].caption);
    // The image does not follow the position: the third preset has image 4 and the fourth has
    // image 2.
    EXPECT_EQ(KeywordPresets()[i].ImageIndex, cases[i].image);
    EXPECT_EQ(PresetPatterns(static_cast<int>(i)), base::String(cases[i].patterns));
  }
  // Positions outside 0 to 5 give no patterns.
  EXPECT_FALSE(PresetPatterns(-1));
  EXPECT_FALSE(PresetPatterns(6));
}

TEST(CheckSearch, RefusesWithoutDriveOrKeyword) {
  SetLanguageFilePath(u"");
  const base::String placeholder = KeywordPlaceholder();
  EXPECT_EQ(placeholder, u"Input KeyWord");
  struct Case {
    bool no_volume_ticked;
    const char16_t* keyword;
    size_t volumes;
    TSearchRefusal refusal;
  };
  // Blanks alone count as no keyword, but the text is not trimmed before it is compared with the
  // placeholder, so a leading blank makes "Input KeyWord" a real keyword. The volume count is a
  // separate condition from the flag: with the flag false and no volumes the answer is
  // kNoDriveChecked.
  const Case cases[] = {
      {false, u"abc", 1, TSearchRefusal::kNone},
      {true, u"abc", 1, TSearchRefusal::kNoVolumeTicked},
      {true, u"", 0, TSearchRefusal::kNoVolumeTicked},  // the drive is asked for first
      {false, u"", 1, TSearchRefusal::kNoKeyword},
      {false, u" \t ", 1, TSearchRefusal::kNoKeyword},
      {false, u"Input KeyWord", 1, TSearchRefusal::kNoKeyword},
      {false, u"input keyword", 1,
       TSearchRefusal::kNone},  // only the exact text is the placeholder
      {false, u" Input KeyWord", 1, TSearchRefusal::kNone},
      {false, u"abc", 0, TSearchRefusal::kNoDriveChecked},
      {false, u"|", 1, TSearchRefusal::kNone},  // searches for nothing and reports 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckSearch(c.no_volume_ticked, c.keyword, placeholder, c.volumes), c.refusal)
        << base::ToUtf8(c.keyword);
  EXPECT_EQ(RefusalText(TSearchRefusal::kNoVolumeTicked), u"Please Select a Hard Drives");
  EXPECT_EQ(RefusalText(TSearchRefusal::kNoKeyword), u"You should to type a keyword to search.");
  EXPECT_EQ(RefusalText(TSearchRefusal::kNoDriveChecked),
            u"You should to choose one or more drives for scan.");
  EXPECT_EQ(RefusalText(TSearchRefusal::kNone), u"");
}

TEST(Animation, RunsFromNoFrameThroughFifteenFramesAndRound) {
  std::vector<int> frames;
  int frame = -1;
  // Each result is fed back in: from -1, fifteen calls give 0 to 14, and the last two wrap round
  // to 0 and 1.
  for (int i = 0; i < 17; ++i) frames.push_back(frame = NextAnimationFrame(frame));
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}));
  // A frame beyond the range starts again at 0; a plain remainder would give 100 % 15 = 10.
  EXPECT_EQ(NextAnimationFrame(99), 0);
}

}  // namespace
}  // namespace vt::app
