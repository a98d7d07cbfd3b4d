// The shipped language files: every key the program reads is in English.ini with the program's
// own English text, and every other language holds exactly the same keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/charsets.h"
#include "app/language.h"
#include "app/result_rows.h"
#include "app/settings.h"
#include "base/mem_ini_file.h"
#include "recording_services.h"

using vt::app::testing::RecordingServices;

namespace vt::app {
namespace {

namespace fs = std::filesystem;

// The environment variable wins over the path compiled in, so the tests can run against a source
// tree that has moved.
fs::path SourceDir() {
  const char* dir = std::getenv("VT_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(VT_SOURCE_DIR_FALLBACK);
}

fs::path LanguageDir() {
  return SourceDir() / "resources" / "Languages";
}

base::MemIniFile Language(const std::string& name) {
  return base::MemIniFile(base::FromUtf8((LanguageDir() / (name + ".ini")).string()));
}

// One call found in the sources; `where` is the file's name, used only in failure messages.
struct Lookup {
  std::string section, key, def, where;
};

// Every ReadLangString call of the sources whose section and key are written out; a default
// written as adjacent literals (a long text split across lines) is read as one.
std::vector<Lookup> LookupsInSources() {
  std::vector<Lookup> out;
  // Group 1 is the section, group 2 the key and group 3 the whole run of default literals. A call
  // that passes a variable for any of these does not match and is not checked.
  const std::regex call(
      R"re(ReadLangString\(\s*u"([^"]*)"\s*,\s*u"([^"]*)"\s*,\s*((?:u"(?:[^"\\]|\\.)*"\s*)+))re");
  const std::regex piece(R"re(u"((?:[^"\\]|\\.)*)")re");
  for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / "src")) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
      // The regex iterator keeps pointing into the string it searches, so the literals need a
      // named copy that outlives the inner loop.
      const std::string literals = (*m)[3];
      std::string def;
      // Joins the pieces: u"Please " u"wait" becomes "Please wait". Escapes are not decoded, so a
      // backslash in the source stays a backslash in the default.
      for (std::sregex_iterator p(literals.begin(), literals.end(), piece); p != end; ++p)
        def += (*p)[1];
      out.push_back({(*m)[1], (*m)[2], def, entry.path().filename().string()});
    }
  }
  return out;
}

// Keys made from the names of the windows' controls: "Translation"/form.control.caption or .hint.
const char* const kControlKeys[] = {
    "FrmRSMain.btnsearch.caption",   "FrmRSMain.btnsearch.hint",
    "FrmRSMain.btnfeedback.caption", "FrmRSMain.btncheckupdate.caption",
    "FrmRSMain.btnFacebook.hint",    "FrmRSMain.btnTwitter.hint",
    "FrmRSMain.btnEmail.hint",       "FrmRSMain.btnSupport.caption",
    "FrmRSMain.btnSupport.hint",     "FrmTKAbout.caption",
    "FrmTKAbout.lblver.caption",     "FrmTKAbout.lblemail.caption",
    "FrmTKAbout.lblhome.caption",    "FrmTKAbout.lblthank.caption",
    "FrmVellSupport.caption",        "FrmLikeit.caption",
    "frmlikeit.btndownload.caption", "frmlikeit.lblTitle.Caption",
    "frmlikeit.imgrate.Hint",
};

// Keys the menus look up by their items' names.
const char* const kMenuKeys[] = {
    "pmopen",      "pmopenfolder", "pmcpfile",       "pmdel",        "pmatt",
    "pmSelectAll", "pmSelectNone", "pmSelectInvert", "pmcpfilename", "pmcppath",
    "pmHelp",      "pmforum",      "pmHome",         "pmContact",    "pmTarvikHelp",
    "pmCheckNew",  "pmCheckMsg",   "pmLang",         "pmAbout",
};

TEST(LanguageFiles, EnglishHoldsEveryKeyTheCodeReadsWithTheCodesText) {
  base::MemIniFile english = Language("English");
  std::vector<Lookup> lookups = LookupsInSources();
  ASSERT_GE(lookups.size(), 15u);  // the pattern still finds the calls
  for (const Lookup& l : lookups) {
    base::String section = base::FromUtf8(l.section), key = base::FromUtf8(l.key);
    EXPECT_TRUE(english.ValueExists(section, key))
        << l.section << "/" << l.key << " in " << l.where;
    // An empty default says nothing about the English wording, so for such a call only the key's
    // presence is checked.
    if (!l.def.empty()) {
      EXPECT_EQ(base::ToUtf8(english.ReadString(section, key, u"")), l.def) << l.key;
    }
  }
  for (const char* key : kControlKeys)
    EXPECT_TRUE(english.ValueExists(u"Translation", base::FromUtf8(key))) << key;
  for (const char* key : kMenuKeys)
    EXPECT_TRUE(english.ValueExists(u"Translation", base::FromUtf8(key))) << key;
  for (const char16_t* key : {u"LangCode", u"DefaultFont", u"DefaultFontSize", u"DefaultCharSet"})
    EXPECT_TRUE(english.ValueExists(u"Translation", key)) << base::ToUtf8(key);
}

// Collects "SECTION/KEY" for the whole file. Upper case makes names that differ only in case
// equal, as they are to the lookup, and the set drops repeats.
std::set<std::string> Keys(const base::MemIniFile& file) {
  std::set<std::string> keys;
  base::StringList sections, names;
  file.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    file.ReadSection(sections[s], names);
    for (int k = 0; k < names.Count(); ++k)
      keys.insert(base::ToUtf8(base::UpperCase(sections[s] + u"/" + names[k])));
  }
  return keys;
}

TEST(LanguageFiles, EveryLanguageHoldsTheSameKeysWithATextForEach) {
  std::set<std::string> english = Keys(Language("English"));
  for (const char* name : {"German", "Chinese (Simplified)"}) {
    base::MemIniFile file = Language(name);
    // Comparing whole sets catches both a key that a translation lacks and one that English no
    // longer has.
    EXPECT_EQ(Keys(file), english) << name;
    base::StringList sections, names;
    file.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
      file.ReadSection(sections[s], names);
      for (int k = 0; k < names.Count(); ++k)
        EXPECT_FALSE(file.ReadString(sections[s], names[k], u"").empty())
            << name << " " << base::ToUtf8(names[k]);
    }
    // The finished text carries a placeholder for the count. It must be recognised in each
    // translation, and no "%" may be left in the part before the number, where the user would see
    // it.
    std::optional<TFinishedText> finished =
        FinishedText(file.ReadString(u"FastFind", u"SearchFinish", u""), 3);
    ASSERT_TRUE(finished) << name;
    EXPECT_EQ(finished->Before.find(u'%'), base::String::npos) << name;
  }
}

TEST(LanguageFiles, ServeTheirLanguagesWithFontsFontconfigKnows) {
  RecordingServices services;
  // The settings object gets the resources folder with its trailing slash and finds the Languages
  // folder below it.
  TProgramSettings settings(base::FromUtf8(SourceDir().string()) + u"/resources/", services, {});
  settings.ListLanguageFiles();
  EXPECT_EQ(settings.LanguageNames().Text(), u"Chinese (Simplified)\r\nEnglish\r\nGerman\r\n");
  // These are Windows language identifiers. British English and Swiss German are served by the
  // general English and German files; Japanese has no file here and falls back to English.
  const std::pair<uint16_t, const char16_t*> cases[] = {
      {0x0409, u"English"},
      {0x0809, u"English"},
      {0x0407, u"German"},
      {0x0807, u"German"},
      {0x0804, u"Chinese (Simplified)"},
      {0x0411, u"English"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(settings.DetectLanguage(code), name);
  // The language path is shared by the whole process: the lookups that follow take no file
  // argument and read whichever was set last. It is cleared at the end so that later tests start
  // with no language.
  SetLanguageFilePath(base::FromUtf8((LanguageDir() / "Chinese (Simplified).ini").string()));
  EXPECT_EQ(GetLangFontName(), u"WenQuanYi Zen Hei");
  EXPECT_EQ(GetLangCharset(), 134);
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonClose", u"Close"), u"关闭");
  SetLanguageFilePath(base::FromUtf8((LanguageDir() / "German.ini").string()));
  EXPECT_EQ(GetLangFontName(), u"Tahoma");
  EXPECT_EQ(ReadLangString(u"GUI", u"ButtonClose", u"Close"), u"Schließen");
  SetLanguageFilePath(u"");
}

}  // namespace
}  // namespace vt::app
