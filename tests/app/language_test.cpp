/*
 * Checks the lookup of translated texts, fonts, character sets and language codes in the current
 * language file. The current file is state shared by the whole process: SetLanguageFilePath
 * chooses it, the first lookup loads it, and later lookups use that copy until the path is set
 * again or ReloadLanguageFile is called. The fixture writes small files into a temporary folder
 * and clears the path after each test.
 */
#include "app/language.h"

#include <gtest/gtest.h>

#include "app/charsets.h"
#include "base/temp_dir.h"
#include "base/text_file.h"

namespace vt::app {
namespace {

class LanguageLookup : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so the current path does not outlive the folder it points into.
  void TearDown() override { SetLanguageFilePath(u""); }
  // Makes `text` the current language file, in `encoding`.
  void Use(const std::u16string& text, base::TextEncoding encoding = base::TextEncoding::Utf8) {
    // The file is written before the path is set. Setting the path drops the loaded copy even when
    // the name is the same, which is why a test can call this repeatedly.
    dir_.Write("lang.ini", base::EncodeText(text, encoding));
    SetLanguageFilePath(dir_.UPath("lang.ini"));
  }
  test::TempDir dir_;
};

TEST_F(LanguageLookup, MatchesSectionsAndKeysWithoutRegardToCase) {
  Use(u"[Message]\r\nLoading=Index wird erstellt...\r\n[fastfind]\r\nNAME=Name (de)\r\n");
  EXPECT_EQ(ReadLangString(u"Message", u"Loading", u"x"), u"Index wird erstellt...");
  EXPECT_EQ(ReadLangString(u"message", u"LOADING", u"x"), u"Index wird erstellt...");
  EXPECT_EQ(ReadLangString(u"FastFind", u"Name", u"x"), u"Name (de)");
}

TEST_F(LanguageLookup, UsesTheFirstOfTwoSectionsThatDifferOnlyInCase) {
  Use(u"[GUI]\nButtonOK=Gut\n[gui]\nButtonOK=Schlecht\nButtonNo=Nein\n");
  EXPECT_EQ(ReadLangString(u"gui", u"ButtonOK", u"OK"), u"Gut");
  // The second [gui] section is not merged into the first, so ButtonNo counts as missing and the
  // default comes back.
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonNo", u"No"), u"No");
}

TEST_F(LanguageLookup, ReadsEveryByteOrderMarkAndNone) {
  for (base::TextEncoding e : {base::TextEncoding::Utf8, base::TextEncoding::Utf8Bom,
                               base::TextEncoding::Utf16Le, base::TextEncoding::Utf16Be}) {
    Use(u"[GUI]\nButtonClose=关闭 — Schließen\n", e);
    EXPECT_EQ(ReadLangString(u"GUI", u"ButtonClose", u"Close"), u"关闭 — Schließen")
        << static_cast<int>(e);
  }
}

TEST_F(LanguageLookup, GivesTheDefaultForWhatIsMissingButKeepsAnEmptyValue) {
  // A line without "=" still counts as a key, one with an empty value, so neither button gets its
  // default.
  Use(u"[GUI]\nButtonYes=\nButtonNo\n");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonYes", u"Yes"), u"");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonNo", u"No"), u"");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonOK", u"OK"), u"OK");
  EXPECT_EQ(ReadLangString(u"Nowhere", u"ButtonYes", u"Yes"), u"Yes");
  EXPECT_EQ(ReadLangString(u"", u"ButtonYes", u"Yes"), u"Yes");
  EXPECT_EQ(ReadLangString(u"GUI", u"", u"Yes"), u"Yes");
  SetLanguageFilePath(dir_.UPath("missing.ini"));
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonYes", u"Yes"), u"Yes");
  SetLanguageFilePath(dir_.Path().u16string());  // a folder: unreadable as a file
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonYes", u"Yes"), u"Yes");
}

TEST_F(LanguageLookup, LoadsOnTheFirstLookupAndKeepsThatCopyUntilReloaded) {
  // The path may name a file that does not exist yet, because nothing is read until the first
  // lookup.
  SetLanguageFilePath(dir_.UPath("lang.ini"));
  dir_.Write("lang.ini", "[GUI]\nButtonOK=One\n");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonOK", u"OK"), u"One");
  dir_.Write("lang.ini", "[GUI]\nButtonOK=Two\n");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonOK", u"OK"), u"One");
  ReloadLanguageFile();
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonOK", u"OK"), u"Two");
}

TEST_F(LanguageLookup, FontsComeFromTheFileWithTheirDefaults) {
  EXPECT_EQ(GetLangFontName(), u"Tahoma");
  EXPECT_EQ(GetLangFontSize(), 8);
  EXPECT_EQ(GetLangCharset(), DEFAULT_CHARSET);
  // A file that lacks DefaultCharSet gives 0, whereas no file at all, or a name that is not known,
  // gives DEFAULT_CHARSET.
  Use(u"[Translation]\nLangCode=0409\n");
  EXPECT_EQ(GetLangFontName(), u"Tahoma");
  EXPECT_EQ(GetLangFontSize(), 8);
  EXPECT_EQ(GetLangCharset(), 0);  // ANSI_CHARSET
  Use(u"[Translation]\nDefaultFont=WenQuanYi Zen Hei\nDefaultFontSize=9\n"
      u"DefaultCharSet=gb2312_charset\n");
  EXPECT_EQ(GetLangFontName(), u"WenQuanYi Zen Hei");
  EXPECT_EQ(GetLangFontSize(), 9);
  EXPECT_EQ(GetLangCharset(), 134);
  Use(u"[Translation]\nDefaultFontSize=12\nDefaultCharSet=KLINGON_CHARSET\n");
  EXPECT_EQ(GetLangFontName(), u"Tahoma");
  EXPECT_EQ(GetLangFontSize(), 12);
  EXPECT_EQ(GetLangCharset(), DEFAULT_CHARSET);
}

// The font is asked for on every paint: the file is read once per language, and a change of
// language (a new path, or the same one loaded again) reads it afresh.
TEST_F(LanguageLookup, FontsAreReadOncePerLanguage) {
  Use(u"[Translation]\nDefaultFont=Verdana\nDefaultFontSize=10\nDefaultCharSet=OEM_CHARSET\n");
  EXPECT_EQ(GetLangFontSize(), 10);
  dir_.Write("lang.ini", "[Translation]\nDefaultFont=Arial\nDefaultFontSize=14\n");
  // The file on disk already says Arial and 14; all three values must still come from the first
  // reading.
  EXPECT_EQ(GetLangFontName(), u"Verdana");
  EXPECT_EQ(GetLangFontSize(), 10);
  EXPECT_EQ(GetLangCharset(), 255);
  ReloadLanguageFile();
  EXPECT_EQ(GetLangFontName(), u"Arial");
  EXPECT_EQ(GetLangFontSize(), 14);
  EXPECT_EQ(GetLangCharset(), 0);
  dir_.Write("other.ini", "[Translation]\nDefaultFontSize=11\n");
  SetLanguageFilePath(dir_.UPath("other.ini"));
  EXPECT_EQ(GetLangFontSize(), 11);
  // A file that appears after the defaults were given is read on the next language change.
  SetLanguageFilePath(dir_.UPath("later.ini"));
  EXPECT_EQ(GetLangFontSize(), 8);
  dir_.Write("later.ini", "[Translation]\nDefaultFontSize=16\n");
  // The defaults are kept like values that were read: the new file is ignored until the path is
  // set again, even though it is the same path.
  EXPECT_EQ(GetLangFontSize(), 8);
  SetLanguageFilePath(dir_.UPath("later.ini"));
  EXPECT_EQ(GetLangFontSize(), 16);
}

TEST(Charsets, AreNamedAsWindowsNamesThem) {
  // Blanks around a name are ignored. An empty name and a bare number are not names, so both give
  // DEFAULT_CHARSET, which is 1.
  const std::pair<const char16_t*, int> cases[] = {
      {u"ANSI_CHARSET", 0},
      {u"DEFAULT_CHARSET", 1},
      {u"SHIFTJIS_CHARSET", 128},
      {u"GB2312_CHARSET", 134},
      {u"CHINESEBIG5_CHARSET", 136},
      {u" RUSSIAN_CHARSET ", 204},
      {u"EASTEUROPE_CHARSET", 238},
      {u"OEM_CHARSET", 255},
      {u"", 1},
      {u"0", 1},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(CharsetFromName(name), value);
}

// `wanted` is the argument and `served` the LangCode line of the file; both may list several codes
// separated by "|".
struct CodeCase {
  const char16_t* wanted;
  const char16_t* served;
  bool match;
};

TEST_F(LanguageLookup, LangCodesMatchByWholePiecesOnEitherSide) {
  // One equal piece is enough, without regard to case or outer blanks. A part of a code does not
  // match, so 04 misses 0407. Empty pieces do not count: "0409|" and "0807|" both end in one, yet
  // they do not match.
  const CodeCase cases[] = {
      {u"0407", u"0407|0807", true},
      {u"0807", u"0407|0807", true},
      {u"0c07", u"0407|0C07", true},
      {u"0407|0807", u"0807", true},
      {u"0409|0407", u"0804|0407|", true},
      {u" 0407 ", u"0407", true},
      {u"04", u"0407", false},
      {u"0407", u"04070807", false},
      {u"", u"0407", false},
      {u"  ", u"0407|", false},
      {u"|", u"|", false},
      {u"0409|", u"0807|", false},
  };
  for (const CodeCase& c : cases) {
    Use(u"[Translation]\nLangCode=" + std::u16string(c.served) + u"\n");
    EXPECT_EQ(IsLangCodeSupported(c.wanted), c.match)
        << base::ToUtf8(c.wanted) << " / " << base::ToUtf8(c.served);
  }
  SetLanguageFilePath(u"");
  EXPECT_FALSE(IsLangCodeSupported(u"0409"));
}

}  // namespace
}  // namespace vt::app
