#include "engine/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vt::engine {
namespace {

struct Case {
  std::u16string pattern;
  std::u16string name;
  bool match;
};

TEST(MatchWildcard, Table) {
  const Case cases[] = {
      {u"*", u"", true},
      {u"*", u"anything.txt", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"a*b*c", u"aXbYc", true},
      {u"a*b*c", u"abc", true},
      {u"a*b*c", u"acb", false},
      {u"*abc", u"ababc", true},
      {u"*.txt", u"A.TXT", true},
      {u"*.txt", u"a.txt.txt", true},
      {u"*.txt", u"a.txt.bak", false},
      {u"a?", u"a", false},
      {u"*?", u"", false},
      {u"?*", u"x", true},
      {u"**a**", u"bab", true},
      {u"\u00e4*", u"\u00c4pfel", true},
      {u"\u00c4*", u"\u00e4pfel", true},
      {u"\u00e9*", u"\u00c9t\u00e9", false},
      {u"\u00f6\u00fc", u"\u00d6\u00dc", true},
      // A star followed by '?': the resume point must step one character at a time.
      {u"*?b", u"abb", true},
      {u"a*?b", u"aabb", true},
      {u"*?c", u"abc", true},
      {u"*a?c", u"aabc", true},
      {u"*abc*", u"xxABCxx", true},
      {u"*abc*", u"xxABxCx", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match)
        << base::ToUtf8(c.pattern) << " vs " << base::ToUtf8(c.name);
  }
}

TEST(UpperCaseUmlaut, FoldsAsciiAndThreeDiaeresisLettersOnly) {
  EXPECT_EQ(UpperCaseUmlaut(u"az AZ 09 \u00e4\u00f6\u00fc \u00e9\u00e0\u00ff \u00c4"),
            u"AZ AZ 09 \u00c4\u00d6\u00dc \u00e9\u00e0\u00ff \u00c4");
}

// The textbook definition, for comparison: m[i][j] says whether the first i pattern characters
// match the first j name characters.
bool Reference(std::u16string_view p, std::u16string_view n) {
  const size_t w = n.size() + 1;
  std::vector<char> m((p.size() + 1) * w, 0);
  m[0] = 1;
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 0; j <= n.size(); ++j) {
      char& here = m[i * w + j];
      if (p[i - 1] == u'*')
        here = m[(i - 1) * w + j] || (j > 0 && m[i * w + j - 1]);
      else
        here = j > 0 && m[(i - 1) * w + j - 1] && (p[i - 1] == u'?' || p[i - 1] == n[j - 1]);
    }
  }
  return m[p.size() * w + n.size()];
}

void AllStrings(const std::u16string& alphabet, size_t max_len, std::vector<std::u16string>& out) {
  out.push_back(u"");
  for (size_t start = 0, len = 1; len <= max_len; ++len) {
    size_t end = out.size();
    for (size_t i = start; i < end; ++i)
      if (out[i].size() == len - 1)
        for (char16_t c : alphabet) out.push_back(out[i] + c);
    start = end;
  }
}

TEST(MatchWildcard, AgreesWithTheReferenceOnAllShortPatternsAndNames) {
  std::vector<std::u16string> patterns, names;
  AllStrings(u"ab*?", 5, patterns);
  AllStrings(u"ab", 6, names);
  int disagreements = 0;
  for (const auto& p : patterns) {
    for (const auto& n : names) {
      bool want = Reference(p, n);
      // Both the general matcher and the pattern's own shortcut.
      if ((MatchFolded(UpperCaseUmlaut(p), n) != want || MatchWildcard(p, n) != want) &&
          ++disagreements <= 10)
        ADD_FAILURE() << base::ToUtf8(p) << " vs " << base::ToUtf8(n);
    }
  }
  EXPECT_EQ(disagreements, 0);
}

// Longer names, where the search for a part goes eight places at a time.
TEST(MatchWildcard, AgreesWithTheReferenceOnLongNames) {
  std::vector<std::u16string> patterns;
  AllStrings(u"ab*", 5, patterns);
  int disagreements = 0;
  // With the processor's wide search (where it has it) and without.
  for (bool wide : {true, false}) {
    SetWideSearch(wide);
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
      std::u16string name(rng() % 41, u'a');
      for (char16_t& c : name) c = u"aabB"[rng() % 4];
      std::u16string folded = UpperCaseUmlaut(name);
      for (const auto& p : patterns) {
        if (MatchWildcard(p, name) != Reference(UpperCaseUmlaut(p), folded) &&
            ++disagreements <= 10)
          ADD_FAILURE() << base::ToUtf8(p) << " vs " << base::ToUtf8(name) << " wide " << wide;
      }
    }
  }
  SetWideSearch(true);
  EXPECT_EQ(disagreements, 0);
}

// Short patterns live inside the string object itself: a copied or moved pattern must match
// from its own storage, not from the one it came from.
TEST(FoldedPattern, CopiesAndMovesMatchFromTheirOwnText) {
  const std::u16string patterns[] = {u"*ab*", u"cd*", u"*ef", u"gh"};
  const std::u16string names[] = {u"xABy", u"cdx", u"xef", u"GH"};
  std::vector<FoldedPattern> kept;
  for (const std::u16string& p : patterns) {
    FoldedPattern original(p);
    FoldedPattern copy = original;
    kept.push_back(std::move(original));
    kept.push_back(copy);
  }
  for (size_t i = 0; i < kept.size(); ++i)
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(kept[i].Match(names[n]), i / 2 == n) << i << " " << n;
}

}  // namespace
}  // namespace vt::engine
