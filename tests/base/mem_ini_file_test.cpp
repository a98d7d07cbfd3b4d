/*
 * Checks the INI reader that keeps its contents in memory, fed mostly with bytes through FromBytes
 * and in one test from a file. The cases cover the choice of encoding, damaged UTF-16, repeated
 * sections and keys, and the limits of 32-bit integers. Typed reads return the caller's default
 * when a value is missing or does not parse.
 */
#include "base/mem_ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/temp_dir.h"

using namespace vt::base;
using vt::test::TempDir;

namespace {

// Puts the byte-order mark first and splits units by shifting, so the result does not depend on
// the machine's byte order: U+0986 becomes 86 09 or 09 86. Surrogates are not checked, which lets
// a test pass in an unpaired one.
std::string Utf16(std::u16string_view s, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    char hi = char(c >> 8), lo = char(c & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

}  // namespace

TEST(MemIniFile, ByteOrderMarkChoosesTheEncoding) {
  // U+0986 needs more than one byte in either encoding, and U+1F600 takes a surrogate pair in
  // UTF-16, so a wrong byte order or a lost half would show.
  const std::u16string text = u"[Translation]\r\nDefaultFont=Noto Sans \u0986\r\nX=\U0001F600\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8", ToUtf8(text)},
      {"utf8 bom", "\xEF\xBB\xBF" + ToUtf8(text)},
      {"utf16 le", Utf16(text, false)},
      {"utf16 be", Utf16(text, true)},
  };
  for (const auto& c : cases) {
    MemIniFile ini = MemIniFile::FromBytes(c.bytes);
    EXPECT_EQ(ini.ReadString(u"translation", u"DEFAULTFONT", u""), u"Noto Sans \u0986") << c.name;
    EXPECT_EQ(ini.ReadString(u"Translation", u"x", u""), u"\U0001F600") << c.name;
  }
}

TEST(MemIniFile, Utf16KeepsUnpairedSurrogatesAndSurvivesAnOddLength) {
  std::u16string text = u"[S]\nk=a";
  text += char16_t(0xD800);
  std::string bytes = Utf16(text, false) + "\n";  // odd count: the last byte is half a unit
  MemIniFile ini = MemIniFile::FromBytes(bytes);
  // The unpaired surrogate comes through unchanged, and the leftover byte becomes U+FFFD instead
  // of being dropped or taken for a line end.
  EXPECT_EQ(ini.ReadString(u"S", u"k", u""), std::u16string(u"a") + char16_t(0xD800) + u"\ufffd");
}

TEST(MemIniFile, FirstOfTwoSectionsDifferingInCaseWins) {
  MemIniFile ini = MemIniFile::FromBytes(
      "orphan=1\n[Message]\nLoading=Loading...\nLoading=Later\n; Loaded=no\n"
      "[message]\nAllHardDrive=All\nLoading=Other\n[GUI]\nButtonOK=OK\n");
  EXPECT_EQ(ini.ReadString(u"message", u"loading", u""), u"Loading...");
  // The key stands only in the second section, which is not merged into the first.
  EXPECT_EQ(ini.ReadString(u"message", u"AllHardDrive", u"default"), u"default");
  EXPECT_FALSE(ini.ValueExists(u"Message", u"Loaded"));
  // A key above the first section header cannot be reached through an empty section name.
  EXPECT_FALSE(ini.ValueExists(u"", u"orphan"));
  StringList names;
  ini.ReadSections(names);
  EXPECT_EQ(names.Text(), u"Message\r\nGUI\r\n");
  ini.ReadSection(u"MESSAGE", names);
  // The repeated key is listed once, and the commented-out one not at all.
  EXPECT_EQ(names.Text(), u"Loading\r\n");
}

TEST(MemIniFile, IntegersOutsideThirtyTwoBitsGiveTheDefault) {
  // Out-of-range values must not be cut down to 32 bits: $FFFFFFFF would turn into -1 and
  // -$8000000000000000 into 0. $80000000 is one past INT32_MAX and gives 8, while -$80000000 is
  // exactly INT32_MIN and is accepted.
  struct Case {
    const char* value;
    int32_t out;
  } cases[] = {
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"$7FFFFFFF", INT32_MAX},
      {"-$80000000", INT32_MIN}, {"2147483648", 8},          {"-2147483649", 8},
      {"$80000000", 8},          {"$FFFFFFFF", 8},           {"$FFFFFFFFFFFFFFFF", 8},
      {"-$8000000000000000", 8}, {"0xFFFFFFFFFFFFFFFFF", 8}, {"99999999999999999999", 8},
  };
  for (const Case& c : cases) {
    MemIniFile ini = MemIniFile::FromBytes(std::string("[S]\nK=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger(u"S", u"K", 8), c.out) << c.value;
  }
}

TEST(MemIniFile, TypedReads) {
  MemIniFile ini = MemIniFile::FromBytes("[VerInfo]\nBuild=131\nSize=x9\n[Msg]\nShowAll=0\n");
  EXPECT_EQ(ini.ReadInteger(u"VerInfo", u"Build", 0), 131);
  EXPECT_EQ(ini.ReadInteger(u"VerInfo", u"Size", 8), 8);
  EXPECT_EQ(ini.ReadInteger(u"VerInfo", u"Missing", 8), 8);
  // The default is the opposite of the stored 0, so the result shows that the value was read.
  EXPECT_FALSE(ini.ReadBool(u"Msg", u"ShowAll", true));
  EXPECT_TRUE(ini.ReadBool(u"Msg", u"Missing", true));
}

TEST(MemIniFile, LoadsFromFileOnceAndToleratesAMissingFile) {
  TempDir dir;
  dir.Write("English.ini", "[GUI]\nButtonYes=Yes\n");
  MemIniFile ini(dir.UPath("English.ini"));
  // Changed after construction; the old value below shows that the file was read in the
  // constructor.
  dir.Write("English.ini", "[GUI]\nButtonYes=Changed\n");
  EXPECT_EQ(ini.ReadString(u"GUI", u"ButtonYes", u""), u"Yes");
  EXPECT_FALSE(MemIniFile(dir.UPath("none.ini")).SectionExists(u"GUI"));
  // A missing file counts as empty, but a path that exists and cannot be read as a file has to
  // raise Error.
  std::filesystem::create_directory(dir.Path("folder.ini"));
  EXPECT_THROW(MemIniFile(dir.UPath("folder.ini")), Error);
}
