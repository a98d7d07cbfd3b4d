/*
 * Holds PatternSet to the answers of the general wildcard matcher, which serves as the reference.
 * Patterns are added one by one, and the finished set is asked about names with Match or with
 * SurelyNot, the quick refusal. Most tests run whole lists of patterns against whole lists of
 * names, so each combination is tried, while the last one states its results by hand. The switch
 * for the wide search is shared by all sets, so the test that turns it off turns it on again at
 * the end.
 */
#include "engine/pattern_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/wildcard.h"

namespace vt::engine {
namespace {

using Patterns = std::vector<std::u16string>;

// The slow reference: one call of the matcher for each pattern until one hits. An empty list
// matches nothing, not even the empty name.
bool AnyMatches(const Patterns& patterns, const std::u16string& name) {
  for (const std::u16string& p : patterns)
    if (MatchWildcard(p, name)) return true;
  return false;
}

// Adds in list order. The answers are compared as yes or no, so the tests do not depend on which
// pattern hit.
PatternSet SetOf(const Patterns& patterns) {
  PatternSet set;
  for (const std::u16string& p : patterns) set.Add(p);
  return set;
}

// Chosen near the edges of the patterns below: names without a dot, with the ending as the whole
// name, with one character too many, in mixed case, with letters outside ASCII, with a surrogate
// pair and a lone surrogate, and with endings of eight and nine digits.
const std::vector<std::u16string> kNames = {u"",
                                            u"a",
                                            u"t",
                                            u".txt",
                                            u"txt",
                                            u"notes.txt",
                                            u"NOTES.TXT",
                                            u"Notes.TxT",
                                            u"notes.txt2",
                                            u"archive.tar.gz",
                                            u"ARCHIVE.TAR.GZ",
                                            u"song.mp3",
                                            u"Song.MP3",
                                            u"clip.mpeg",
                                            u"x.rmvb",
                                            u"x.rm",
                                            u"letter.docx",
                                            u"letter.doc",
                                            u"photo.jpeg",
                                            u"photo.JPG",
                                            u"ab",
                                            u"b",
                                            u"Übung.MÄR",
                                            u"übung.mär",
                                            u"ÜBUNG.MäR",
                                            u"café.É",
                                            u"café.é",
                                            u"写真.JPG",
                                            u"写真.jpg",
                                            u"\xD83D\xDE00.png",
                                            u"lone\xD800.txt",
                                            u"report.longsuffix",
                                            u"REPORT.LONGSUFFIX",
                                            u"a.12345678",
                                            u"b.012345678",
                                            u"midi.mid",
                                            u"midi.mid.bak",
                                            u"x.mid2"};

// Each list against each name: the set answers as trying every pattern in turn does.
TEST(PatternSetTest, AnswersAsTryingEveryPatternInTurn) {
  // The lists mix plain endings with a star at both ends, question marks, fixed beginnings and
  // whole names, so the quick ways and the general one have to work together within one set. The
  // last list is empty and must match nothing.
  const std::vector<Patterns> lists = {
      {u"*.txt"},
      {u"*.mp3", u"*.wav", u"*.wma", u"*.mid*"},
      {u"*.bmp", u"*.dib", u"*.gif", u"*.jpg", u"*.jpe", u"*.ico", u"*.cur", u"*.png*"},
      {u"*.mp4", u"*.mpeg", u"*.avi", u"*.swf", u"*.flv", u"*.wmv", u"*.rm", u"*.rmvb*"},
      {u"*.doc", u"*.dot", u"*.xls", u"*.xlw", u"*.ppt", u"*.docx", u"*.xlsx", u"*.pptx*"},
      {u"*.zip", u"*.rar", u"*.7z", u"*.bz2", u"*.gz", u"*.tar", u"*.cab*"},
      {u"*.pst", u"*.eml", u"*.mab*"},
      {u"*.mär", u"*.é", u"*.JPG", u"*\xD800.txt"},
      {u"*.tar.gz", u"*t", u"*b", u"*.12345678", u"*.012345678", u"*.longsuffix"},
      {u"*.mp?", u"*.t?t", u"?", u"*.Mär", u"*.jpeg"},
      {u"*a", u"notes*", u"*chiv*", u"ab", u"*.gz"},
      {u"*"},
      {u"*é", u"*.rm", u"*m", u"*Üb", u"*ab"},
      {},
  };
  for (const Patterns& list : lists) {
    // One set answers for all the names, so a call of Match must not change what later calls
    // return.
    PatternSet set = SetOf(list);
    for (const std::u16string& name : kNames)
      EXPECT_EQ(set.Match(name), AnyMatches(list, name))
          << base::ToUtf8(name) << " against list of " << list.size() << " starting "
          << (list.empty() ? "" : base::ToUtf8(list[0]));
  }
}

// The quick refusal of a sweep never refuses a name that matches, refuses by the last two
// characters only when every pattern is a literal suffix, and never refuses otherwise.
TEST(PatternSetTest, SurelyNotNeverRefusesAMatch) {
  // The flag tells whether at least one name in kNames has to be refused.
  struct Case {
    Patterns list;
    bool refuses_some;
  };
  // In the last four rows one pattern is enough to switch the refusal off for the whole list.
  // "*.txt" alone refuses names, but together with "*.012345678", "notes*" or the like it must
  // refuse none, since a name could still match the other pattern.
  const Case cases[] = {
      {{u"*.txt"}, true},
      {{u"*.jpg", u"*.jpeg", u"*.png", u"*.gif", u"*.bmp", u"*.tif", u"*.tiff", u"*.webp"}, true},
      {{u"*.mär", u"*.é", u"*.JPG", u"*t", u"*.2345678"}, true},
      {{u"*.txt", u"*.012345678"}, false},
      {{u"*.mp3", u"*.mid*"}, false},
      {{u"*.txt", u"notes*"}, false},
      {{u"*"}, false},
  };
  for (const Case& c : cases) {
    PatternSet set = SetOf(c.list);
    bool refused = false;
    for (const std::u16string& name : kNames) {
      // An answer of false promises nothing: "txt" may get through against "*.txt" without
      // matching. So just the refusals are held against the reference.
      if (!set.SurelyNot(name)) continue;
      refused = true;
      EXPECT_FALSE(AnyMatches(c.list, name)) << base::ToUtf8(name);
    }
    // Checked in both directions. A set that refused nothing would pass the loop above and yet be
    // of no use for a sweep.
    EXPECT_EQ(refused, c.refuses_some) << base::ToUtf8(c.list[0]);
  }
}

// Parts ("*.png*") and suffixes on names with several dots, dots at either end, a literal that
// runs past the end, folded and unfolded non-ASCII letters, lone surrogates, and lengths on both
// sides of eight and thirty-two places: the set answers as the general matcher does.
TEST(PatternSetTest, PartsAnswerAsTheGeneralMatcher) {
  // The lists start with common endings whose last pattern is open at the end, then turn to very
  // short parts, letters that fold and letters that do not, parts on both sides of eight
  // characters, and question marks.
  const std::vector<Patterns> lists = {
      {u"*.bmp", u"*.dib", u"*.gif", u"*.jpg", u"*.jpe", u"*.ico", u"*.cur", u"*.png*"},
      {u"*.mp3", u"*.wav", u"*.wma", u"*.mid*"},
      {u"*.mp4", u"*.mpeg", u"*.avi", u"*.swf", u"*.flv", u"*.wmv", u"*.rm", u"*.rmvb*"},
      {u"*.doc", u"*.dot", u"*.xls", u"*.xlw", u"*.ppt", u"*.docx", u"*.xlsx", u"*.pptx*"},
      {u"*.zip", u"*.rar", u"*.7z", u"*.bz2", u"*.gz", u"*.tar", u"*.cab*"},
      {u"*.pst", u"*.eml", u"*.mab*"},
      {u"*.p*", u"*.*"},
      {u"*.mär*", u"*\xD800*", u"*é*"},
      {u"*.tar.gz*", u"*.12345678*", u"*.123456789*"},
      {u"*.png*", u"*.mp?*", u"*png"},
      {u"*a*", u"*Ä*"},
  };
  // The three names of digits before ".png" have 31, 32 and 33 characters, one on each side of
  // thirty-two and one exactly on it. In "1234567.png" the part begins at the eighth character and
  // runs on past it, and in "12345678.pn" the name ends before the part is complete.
  const std::vector<std::u16string> names = {
      u"",
      u".",
      u"...",
      u".png",
      u"png.",
      u"..png",
      u"a.png.",
      u"x.PnG.bak",
      u"x.pn",
      u"x.p",
      u"a.b.c.d.e.png",
      u"Word-word.5.12.png",
      u"Word-word.5.12.mid.txt",
      u"1234567.png",
      u"12345678.pn",
      u"123456789012345678901234567.png",
      u"1234567890123456789012345678.png",
      u"12345678901234567890123456789.png",
      u"a.very.long.folder.name.with.many.dots.and.PNG.inside.txt",
      u"a_very_long_name_without_a_single_dot_anywhere_in_it",
      u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.MID",
      u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.mi",
      u"Ä.MÄR",
      u"ä.mär.x",
      u"É.MÉR",
      u"café",
      u"CAFÉ",
      u"\xD83D\xDE00.png\xD800",
      u"x.png\xDC00",
      u"x\xD800y.tar.gz",
      u"archive.TAR.GZ.part",
      u"b.012345678",
      u"b.0123456789.x",
  };
  // With the processor's wide search (where it has it) and without.
  for (bool wide : {true, false}) {
    // Set before the patterns are added, so building and matching both happen under the same
    // setting.
    SetWideSearch(wide);
    for (const Patterns& list : lists) {
      PatternSet set = SetOf(list);
      for (const std::u16string& name : names) {
        bool want = false;
        // MatchFolded expects a pattern that is already folded, hence UpperCaseUmlaut on the
        // pattern. The name is passed as it is.
        for (const std::u16string& p : list) want = want || MatchFolded(UpperCaseUmlaut(p), name);
        EXPECT_EQ(set.Match(name), want)
            << base::ToUtf8(name) << " against " << base::ToUtf8(list[0]) << " wide " << wide;
      }
    }
  }
  // The setting outlives this test, and later ones should run with the usual search. The loops use
  // EXPECT, so a failed comparison still gets here.
  SetWideSearch(true);
}

// The results are written out instead of taken from the matcher, so a mistake that both ways of
// matching share would show up here.
TEST(PatternSetTest, SuffixesFoldAsTheGeneralMatcherDoes) {
  struct Case {
    Patterns patterns;
    std::u16string name;
    bool match;
  };
  // Folding covers ASCII letters and the umlauts but not e-acute, so "*.é" matches é and not É.
  // "txt" fails against "*.txt" because the dot is part of the ending.
  const Case cases[] = {
      {{u"*.txt", u"*.mp3"}, u"NOTES.TXT", true},
      {{u"*.txt", u"*.mp3"}, u"song.Mp3", true},
      {{u"*.txt", u"*.mp3"}, u"song.mp4", false},
      {{u"*.mär"}, u"ÜBUNG.MÄR", true},  // a-umlaut folds to its capital
      {{u"*.é"}, u"café.É", false},      // e-acute does not fold
      {{u"*.é"}, u"café.é", true},
      {{u"*.mp?"}, u"clip.MP4", true},
      {{u"*.txt"}, u"txt", false},
      {{u"*.12345678"}, u"a.12345678", true},
      {{u"*.012345678"}, u"b.012345678", true},  // longer than a key: the general path
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetOf(c.patterns).Match(c.name), c.match) << base::ToUtf8(c.name);
}

}  // namespace
}  // namespace vt::engine
