/*
 * Checks how raw 32-byte FAT directory entries turn into names and start clusters, with no disk
 * image involved. Entries are built in memory, and their bytes go straight to the short-name,
 * cluster and long-name decoders. Long names take two steps: the set's entries are added in stored
 * order, then the name is asked for with the short entry that follows them. An empty result means
 * the set was refused and the short name has to serve.
 */
#include "engine/fat_dir_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/cp437.h"
#include "engine/support/fat_entries.h"

namespace vt::engine {
namespace {

using vt::test::LongEntry;
using vt::test::LongSet;
using vt::test::Raw;
using vt::test::ShortEntry;

// Adds the entries in exactly the order given, so a test can damage a set by editing the vector.
// The result is a string of its own because `names` ends with this call.
std::u16string Gather(const std::vector<Raw>& set, const Raw& s) {
  LongNameSet names;
  for (const Raw& e : set) names.Add(e.data());
  return std::u16string(names.NameFor(s.data()));
}

TEST(FatShortNameTest, DecodesBaseExtensionCaseFlagsAndCodePage437) {
  struct Case {
    char name[12];
    uint8_t flags;
    std::u16string want;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\xe1E" would be
  // read as one escape. Flag 0x08 lowers the base, 0x10 the extension, 0x18 both.
  const Case cases[] = {
      {"README  TXT", 0x00, u"README.TXT"},
      {"MAKEFILE   ", 0x00, u"MAKEFILE"},
      {"LOWER   TXT", 0x18, u"lower.txt"},
      {"LOWER   TXT", 0x08, u"lower.TXT"},
      {"LOWER   TXT", 0x10, u"LOWER.txt"},
      {"A       B  ", 0x00, u"A.B"},
      {"\x82T      TXT", 0x00, u"\u00e9T.TXT"},
      {"GR\x9a\xe1"
       "E_~1TXT",
       0x00, u"GR\u00dc\u00dfE_~1.TXT"},
      {"\x05"
       "ABC    TXT",
       0x00, u"\u03c3ABC.TXT"},  // 0x05 stands for 0xE5, sigma in 437
      {"\x05"
       "ABC    TXT",
       0x08, u"\u03c3abc.TXT"},
  };
  for (const Case& c : cases) {
    Raw e = ShortEntry(c.name, c.flags);
    EXPECT_EQ(DecodeShortName(e.data()).View(), c.want) << c.name;
  }
}

TEST(FatShortNameTest, NameBytesOutsideTheShortNameSetAreRefused) {
  const std::pair<const char*, bool> cases[] = {
      {"README  TXT", true},
      {"lower   txt", true},
      {"\x05"
       "ABC    TXT",
       true},
      {"\xe5"
       "ABC    TXT",
       true},
      {".          ", false},
      {"..         ", false},
      {"A*      TXT", false},
      {"A       T?T", false},
      {"A\x01      TXT", false},
      {"A|B     TXT", false},
      {"A\"B     TXT", false},
      {"A[B     TXT", false},
  };
  for (auto [name, valid] : cases) {
    Raw e{};
    // Copies the 11 name bytes without the literal's terminator; the rest of the entry stays zero.
    std::memcpy(e.data(), name, 11);
    EXPECT_EQ(ShortNameBytesValid(e.data()), valid) << name;
  }
}

TEST(FatShortNameTest, StartClusterHasAHighHalfOnlyOnFat32) {
  Raw e{};
  e[0x14] = 0x01;
  e[0x1A] = 0x05;
  // The high half at 0x14 is 1 and the low half at 0x1A is 5, so FAT32 gives (1 << 16) + 5.
  EXPECT_EQ(EntryStartCluster(e.data(), true), 0x10005u);
  EXPECT_EQ(EntryStartCluster(e.data(), false), 5u);
}

TEST(FatLongNameTest, WholeSetsAreReadAndBrokenOnesFallBack) {
  Raw s = ShortEntry("LONGNA~1TXT");
  std::u16string thirteen = u"Thirteen.chrs";
  // 251 + 4 = 255 characters; at 13 per entry that takes twenty entries, the last one partly
  // filled.
  std::u16string longest = std::u16string(251, u'L') + u".txt";
  std::u16string unicode = u"Gr\u00fc\u00dfe \u03a9mega \xd83d\xde00.txt";
  EXPECT_EQ(Gather(LongSet(thirteen, s), s), thirteen);  // one entry, no terminator
  EXPECT_EQ(Gather(LongSet(longest, s), s), longest);    // twenty entries
  EXPECT_EQ(Gather(LongSet(unicode, s), s), unicode);

  // A set that belongs to another short entry.
  Raw other = ShortEntry("OTHER   TXT");
  EXPECT_EQ(Gather(LongSet(unicode, other), s), u"");
  // A missing entry, entries out of order, a set without its first entry.
  auto set = LongSet(longest, s);
  auto missing = set;
  missing.erase(missing.begin() + 5);
  EXPECT_EQ(Gather(missing, s), u"");
  auto swapped = set;
  std::swap(swapped[3], swapped[4]);
  EXPECT_EQ(Gather(swapped, s), u"");
  EXPECT_EQ(Gather({set.begin() + 1, set.end()}, s), u"");
  // A mixed checksum inside the set.
  auto mixed = set;
  // Byte 0x0D holds the short name's checksum; one flipped bit makes this entry disagree with its
  // neighbours.
  mixed[2][0x0D] ^= 1;
  EXPECT_EQ(Gather(mixed, s), u"");
}

TEST(FatLongNameTest, ANewSetStartsOverAfterAStaleOne) {
  Raw s = ShortEntry("NEWNAM~1TXT");
  Raw stale_short = ShortEntry("OLDNAM~1TXT");
  auto stale = LongSet(u"an old and longer name.txt", stale_short);
  auto fresh = LongSet(u"new name.txt", s);
  // The old name's 26 characters fill two entries, so taking only the first leaves a set still
  // waiting for its second when the new one begins.
  std::vector<Raw> both = {stale[0]};
  both.insert(both.end(), fresh.begin(), fresh.end());
  EXPECT_EQ(Gather(both, s), u"new name.txt");
}

TEST(FatCodePageTest, HighBytesMapToTheirCharacters) {
  const std::pair<uint8_t, char16_t> cases[] = {
      {0x41, u'A'},      {0x80, u'\u00c7'}, {0x81, u'\u00fc'}, {0x9b, u'\u00a2'},
      {0xb0, u'\u2591'}, {0xc5, u'\u253c'}, {0xe0, u'\u03b1'}, {0xe1, u'\u00df'},
      {0xe5, u'\u03c3'}, {0xfe, u'\u25a0'}, {0xff, u'\u00a0'},
  };
  for (auto [byte, want] : cases) EXPECT_EQ(Cp437ToUnicode(byte), want) << int(byte);
}

}  // namespace
}  // namespace vt::engine
