/*
 * Runs the program settings against real files in a temporary folder and checks what ends up in
 * memory, in the hooks and on disk. The fixture builds the language folder, and its hooks note
 * each applied language, help restart and message. A test makes the settings object, usually lists
 * the language files before loading, changes fields, saves, and reads the file back. The loaded
 * language belongs to the whole process, so it is reset after each test. Tests that need a file
 * size limit or a kill save in a forked child, which leaves the test process itself untouched.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/language.h"
#include "app/language_codes.h"
#include "base/debug_capture.h"
#include "base/ini_file.h"
#include "base/temp_dir.h"
#include "platform/shell/shell_env.h"
#include "recording_services.h"

namespace vt::app {
namespace {

using testing::RecordingServices;

// LangCode holds hexadecimal language identifiers separated by "|". ButtonOK differs in each file,
// so its text tells which file was loaded.
constexpr char kEnglish[] = "[Translation]\nLangCode=0409|0809\n[GUI]\nButtonOK=OK (en)\n";
constexpr char kGerman[] = "[Translation]\nLangCode=0407|0807|0C07\n[GUI]\nButtonOK=OK (de)\n";
constexpr char kChinese[] = "[Translation]\nLangCode=0804\n[GUI]\nButtonOK=确定\n";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path() / "Languages");
    dir_.Write("Languages/English.ini", kEnglish);
    dir_.Write("Languages/German.ini", kGerman);
  }
  // The language file path outlives the settings object, so without this the next test would start
  // with a path into this test's folder.
  void TearDown() override { SetLanguageFilePath(u""); }

  // The hooks capture the fixture, so the settings must not outlive it. The language hook reads
  // ButtonOK at the moment it is called, which shows that the new file was already loaded by then.
  TProgramSettings Make() {
    TProgramSettings::Hooks hooks;
    hooks.apply_language = [this] { applied_.push_back(ReadLangString(u"GUI", u"ButtonOK", u"")); };
    hooks.restart_help = [this] { ++help_restarts_; };
    hooks.fatal = [this](const base::String& message) { fatal_.push_back(message); };
    hooks.save_failed = [this](const base::String& message) { save_failures_.push_back(message); };
    return TProgramSettings(dir_.Path().u16string() + u"/", services_, hooks);
  }
  base::IniFile Config() const { return base::IniFile(dir_.UPath("config.ini")); }

  test::TempDir dir_;
  RecordingServices services_;
  std::vector<base::String> applied_;
  int help_restarts_ = 0;
  std::vector<base::String> fatal_;
  std::vector<base::String> save_failures_;
};

// The extension matches in either case and is cut off, other files are skipped, and an empty file
// still counts. Chinese is written after English and German but listed before them, so the names
// come sorted.
TEST_F(Settings, ListLanguageFilesNamesTheIniFilesOfTheLanguageFolder) {
  dir_.Write("Languages/Chinese (Simplified).ini", kChinese);
  dir_.Write("Languages/readme.txt", "");
  dir_.Write("Languages/Upper.INI", "");
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  EXPECT_EQ(s.LanguageNames().Text(), u"Chinese (Simplified)\r\nEnglish\r\nGerman\r\nUpper\r\n");
}

TEST_F(Settings, DetectLanguagePicksTheFirstFileServingTheUsersLanguage) {
  dir_.Write("Languages/Chinese (Simplified).ini", kChinese);
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  // 0x0C07 stands third in the German file's list, so the whole list is searched. 0x0411 and
  // 0x0000 are in no file and give English, although Chinese is the first name in the list: the
  // fallback goes by name, not by position.
  const std::pair<uint16_t, const char16_t*> cases[] = {
      {0x0407, u"German"},  {0x0C07, u"German"},  {0x0804, u"Chinese (Simplified)"},
      {0x0809, u"English"}, {0x0411, u"English"}, {0x0000, u"English"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(s.DetectLanguage(code), name) << code;
}

TEST_F(Settings, DetectLanguageStopsAtAFileItCannotRead) {
  // A folder cannot be read as a file, even by root. Its name sorts before English and German, so
  // the search meets it first and settles for English without reaching the German file that lists
  // 0x0407.
  std::filesystem::create_directory(dir_.Path() / "Languages" / "Broken.ini");
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  EXPECT_EQ(s.DetectLanguage(0x0407), u"English");
}

TEST(LanguageCodes, MapPosixLocalesToWindowsLanguageIdentifiers) {
  // The identifier holds the language in its low ten bits and the country variant above them:
  // 0x0C07 is variant 3 of language 7. The part after "." or "@" does not count, a country without
  // its own entry (de_BE) takes the language's main variant, and an unknown language gives 0x0409.
  const std::pair<const char*, uint16_t> cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},        {"de_CH.utf8", 0x0807},
      {"de_BE.UTF-8", 0x0407}, {"zh_CN.GB2312", 0x0804}, {"zh_TW.UTF-8", 0x0404},
      {"zh_SG", 0x1004},       {"en_GB@euro", 0x0809},   {"en_US.UTF-8", 0x0409},
      {"pt_BR", 0x0416},       {"ja_JP.eucJP", 0x0411},  {"C", 0x0409},
      {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},        {"", 0x0409},
      {"xx_YY", 0x0409},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(LanguageCodeForLocale(locale), code) << locale;
}

TEST(LanguageCodes, TheUsersLanguageIsTheMessageLocale) {
  shell::testing::ScopedEnv env;
  // The columns are LC_ALL, LC_MESSAGES and LANG, in falling precedence: in the first row German
  // wins over the other two, in the second Chinese wins over LANG.
  const std::tuple<const char*, const char*, const char*, uint16_t> cases[] = {
      {"de_DE.UTF-8", "zh_CN.UTF-8", "en_GB.UTF-8", 0x0407},
      {nullptr, "zh_CN.UTF-8", "de_AT.UTF-8", 0x0804},
      {nullptr, nullptr, "de_AT.UTF-8", 0x0C07},
      {"", "", "", 0x0409},
      {nullptr, nullptr, nullptr, 0x0409},
  };
  for (const auto& [all, messages, lang, code] : cases) {
    env.Set("LC_ALL", all);
    env.Set("LC_MESSAGES", messages);
    env.Set("LANG", lang);
    EXPECT_EQ(UserLanguageCode(), code);
  }
}

TEST_F(Settings, SetLanguageLoadsAppliesAndStoresTheLanguage) {
  TProgramSettings s = Make();
  ASSERT_TRUE(s.SetLanguage(u"German"));
  EXPECT_EQ(s.LanguageName, u"German");
  EXPECT_EQ(LanguageFilePath(), dir_.UPath("Languages/German.ini"));
  EXPECT_EQ(applied_, std::vector<base::String>{u"OK (de)"});
  EXPECT_EQ(help_restarts_, 1);
  // The choice reaches the disk at once, without a call to SaveSettings.
  EXPECT_EQ(Config().ReadString(u"Settings", u"Language", u""), u"German");
}

TEST_F(Settings, SetLanguageFallsBackToEnglishButKeepsTheName) {
  TProgramSettings s = Make();
  s.LanguageName = u"Klingon";
  // Joined to the folder unchecked, the second name would lead to German.ini, so getting English
  // here shows that a name with a path in it is refused. LanguageName keeps what the user had
  // chosen, so that language can return once its file does.
  for (const char16_t* name : {u"Klingon", u"../Languages/German", u""}) {
    ASSERT_TRUE(s.SetLanguage(name));
    EXPECT_EQ(s.LanguageName, u"Klingon");
    EXPECT_EQ(LanguageFilePath(), dir_.UPath("Languages/English.ini"));
    EXPECT_EQ(applied_.back(), u"OK (en)");
  }
  EXPECT_EQ(Config().ReadString(u"Settings", u"Language", u""), u"Klingon");
  EXPECT_TRUE(fatal_.empty());
}

TEST_F(Settings, SetLanguageWithoutAnEnglishFileIsFatal) {
  std::filesystem::remove(dir_.Path() / "Languages" / "English.ini");
  TProgramSettings s = Make();
  // With no file left to fall back to, the call stops before the hooks and before storing the
  // name, so not even a new config.ini appears.
  EXPECT_FALSE(s.SetLanguage(u"Klingon"));
  EXPECT_EQ(fatal_, std::vector<base::String>{kLanguageLoadFailed});
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(help_restarts_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "config.ini"));
}

TEST_F(Settings, AMissingFileGivesTheDefaultsAndTheDetectedLanguage) {
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  // 0x0807 is the second code in the German file. Loading also applies the language, exactly once.
  s.LoadSettings(ProgramVersionInfo(), 0x0807);
  EXPECT_EQ(s.LanguageName, u"German");
  EXPECT_TRUE(s.FirstRun);
  EXPECT_TRUE(s.AutoRunHelp);
  EXPECT_EQ(s.MsgID, 0);
  EXPECT_TRUE(s.GetNews);
  EXPECT_TRUE(s.CheckNewVer);
  EXPECT_EQ(s.VersionText, u"2.26.131");
  EXPECT_EQ(s.SetupVer, u"2.26.131");
  EXPECT_EQ(s.InstallGuid, services_.guid);
  EXPECT_EQ(s.KeywordHistory.Count(), 0);
  EXPECT_EQ(applied_, std::vector<base::String>{u"OK (de)"});
}

// The user's own file lies in their folder; the file beside the program gives what it does not
// hold, and is never written.
TEST_F(Settings, TheUsersFileComesFirstAndTheInstallationsGivesTheRest) {
  std::filesystem::create_directory(dir_.Path() / "user");
  const std::string installed = "[Settings]\nLanguage=German\nGetNews=0\nCheckNewVer=0\nMsgID=7\n";
  dir_.Write("config.ini", installed);
  dir_.Write("user/config.ini", "[Settings]\nGetNews=1\n[KeyWord]\nmine=\n");
  // The hooks stay empty here, so loading and saving must get by without them.
  TProgramSettings::Hooks hooks;
  TProgramSettings s(dir_.Path().u16string() + u"/", services_, hooks,
                     dir_.Path().u16string() + u"/user/");
  s.ListLanguageFiles();
  s.LoadSettings(ProgramVersionInfo(), 0x0409);
  EXPECT_EQ(s.ConfigPath(), dir_.UPath("user/config.ini"));
  EXPECT_EQ(s.LanguageName, u"German");
  EXPECT_TRUE(s.GetNews);
  EXPECT_FALSE(s.CheckNewVer);
  EXPECT_EQ(s.MsgID, 7);
  EXPECT_EQ(s.KeywordHistory.Text(), u"mine\r\n");
  // Saving writes the merged values to the user's file: MsgID=7 came from the installed file and
  // is found in the user's afterwards.
  s.SaveSettings({});
  EXPECT_EQ(dir_.Read("config.ini"), installed);
  EXPECT_EQ(base::IniFile(dir_.UPath("user/config.ini")).ReadInteger(u"Settings", u"MsgID", 0), 7);
}

TEST_F(Settings, RoundTripKeepsValuesHistoryAndNeverWritesFirstRunOrAutoRunHelp) {
  dir_.Write("config.ini",
             "[Settings]\r\nLanguage=German\r\nFirstRun=0\r\nAutoRunHelp=0\r\nMsgID=12\r\n"
             "GetNews=0\r\nCheckNewVer=1\r\nSetupVer=2.26.131\r\n[KeyWord]\r\n*.txt=\r\nreport=\r\n"
             "[DirList]\r\n/media/old/=\r\n");
  {
    TProgramSettings s = Make();
    s.ListLanguageFiles();
    s.LoadSettings(ProgramVersionInfo(), 0x0409);
    EXPECT_EQ(s.LanguageName, u"German");
    EXPECT_FALSE(s.FirstRun);
    EXPECT_FALSE(s.AutoRunHelp);
    EXPECT_EQ(s.MsgID, 12);
    EXPECT_FALSE(s.GetNews);
    EXPECT_TRUE(s.CheckNewVer);
    EXPECT_EQ(s.KeywordHistory.Text(), u"*.txt\r\nreport\r\n");
    s.MsgID = 13;
    s.GetNews = true;
    s.CheckNewVer = false;
    // Both differ from the file's 0 now, so the zeros expected below prove that saving leaves
    // these two keys alone.
    s.FirstRun = s.AutoRunHelp = true;
    s.SaveSettings({u"/", u"sdb1:/"});
  }
  // The history keys stay, while the old DirList entry gives way to the new roots, each a key with
  // an empty value. The settings object is already gone, so a write at its destruction would show
  // up too.
  EXPECT_EQ(dir_.Read("config.ini"),
            "[Settings]\r\nLanguage=German\r\nFirstRun=0\r\nAutoRunHelp=0\r\nMsgID=13\r\n"
            "GetNews=1\r\nCheckNewVer=0\r\nSetupVer=2.26.131\r\n[KeyWord]\r\n*.txt=\r\nreport=\r\n"
            "\r\n[DirList]\r\n/=\r\nsdb1:/=\r\n");
  EXPECT_TRUE(services_.Calls("PostInstallStatus").empty());
}

TEST_F(Settings, ANewSetupVersionPostsTheInstallStatusOnce) {
  dir_.Write("config.ini", "[Settings]\nSetupVer=2.26.130\n");
  // The first run finds 2.26.130, posts the status and stores 2.26.131. The second finds the
  // versions equal and posts nothing.
  for (int run = 0; run < 2; ++run) {
    TProgramSettings s = Make();
    s.ListLanguageFiles();
    s.LoadSettings(ProgramVersionInfo(), 0x0409);
    s.SaveSettings({});
  }
  EXPECT_EQ(services_.Calls("PostInstallStatus"),
            std::vector<std::string>{"PostInstallStatus 2.26.131 " + base::ToUtf8(services_.guid)});
  EXPECT_EQ(Config().ReadString(u"Settings", u"SetupVer", u""), u"2.26.131");
}

TEST_F(Settings, AFileThatCouldNotBeReadIsNeverOverwrittenWithDefaults) {
  // Something exists at the path but cannot be read, which must not be taken for a missing file
  // with its defaults.
  std::filesystem::create_directory(dir_.Path() / "config.ini");
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  s.LoadSettings(ProgramVersionInfo(), 0x0409);
  // The user's file comes back (a network share, a fixed permission) before the program ends.
  std::filesystem::remove(dir_.Path() / "config.ini");
  const std::string mine = "[Settings]\nLanguage=German\nMsgID=7\n";
  dir_.Write("config.ini", mine);
  // The failed load bars this object from writing for the rest of its life, even though the file
  // is readable again. SetLanguage is tried as well because it normally stores its choice by
  // itself.
  s.SaveSettings({u"/"});
  s.SetLanguage(u"English");
  EXPECT_EQ(dir_.Read("config.ini"), mine);
}

TEST_F(Settings, SaveDriveSelectionReplacesTheTickedVolumes) {
  dir_.Write("config.ini", "[DirList]\n/media/a/=\n/media/b/=\n[Other]\nx=1\n");
  TProgramSettings s = Make();
  // An ini key ends at the first "=", so the second root could not be read back and is left out.
  // /media/a/ is no longer ticked and goes, and the other section stays.
  s.SaveDriveSelection({u"/media/b/", u"name=with equals/", u"sdc1:/"});
  base::StringList names;
  Config().ReadSection(u"DirList", names);
  EXPECT_EQ(names.Text(), u"/media/b/\r\nsdc1:/\r\n");
  EXPECT_EQ(Config().ReadString(u"Other", u"x", u""), u"1");
}

// Saves in a child process that the kernel kills (SIGXFSZ) as soon as it writes more than
// `limit` bytes to any file: an end part-way through the save, at every byte it could come.
// True when the child was killed.
bool SaveKilledAfter(TProgramSettings& s, const std::vector<base::String>& roots, rlim_t limit) {
  // The child works on a copy of the settings and has its own limits, so the caller can go on
  // using `s` unchanged.
  pid_t pid = ::fork();
  if (pid == 0) {
    // SIGXFSZ dumps core by default; a zero core limit keeps such files from piling up.
    const rlimit no_core{0, 0}, size{limit, limit};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &size);
    // The child then leaves through _exit, which runs no destructors, so it does not clean up the
    // fixture it shares with the parent.
    s.SaveSettings(roots);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

TEST_F(Settings, AnEndAtAnyPointOfTheSaveLeavesTheOldOrTheNewSettingsWhole) {
  const std::string old_file =
      "[Settings]\r\nLanguage=German\r\nMsgID=1\r\n[DirList]\r\n/media/a/=\r\n/media/b/=\r\n"
      "/media/c/=\r\n";
  const std::vector<base::String> roots = {u"/", u"/media/d/", u"/media/e/", u"sdb1:/"};
  dir_.Write("config.ini", old_file);
  TProgramSettings s = Make();
  s.ListLanguageFiles();
  s.LoadSettings(ProgramVersionInfo(), 0x0409);
  s.MsgID = 2;
  // Puts the starting bytes back, whatever loading did to the file, so that the reference save and
  // the limited ones begin alike.
  dir_.Write("config.ini", old_file);
  ASSERT_FALSE(SaveKilledAfter(s, roots, RLIM_INFINITY));
  const std::string new_file = dir_.Read("config.ini");
  // If both were equal, the loop below could not tell an old file from a new one.
  ASSERT_NE(new_file, old_file);
  // Limit 0 lets no byte through, and the last limit has room for the whole new file. Both ends
  // are included, so no cut-off point is missed.
  for (rlim_t limit = 0; limit <= new_file.size(); ++limit) {
    dir_.Write("config.ini", old_file);
    bool killed = SaveKilledAfter(s, roots, limit);
    EXPECT_EQ(dir_.Read("config.ini"), killed ? old_file : new_file) << "limit " << limit;
  }
}

// The save of a disk that is full (here: a file size limit the write runs into) or of a file
// that may not be replaced keeps the old file and says so, to the user and the debug output.
TEST_F(Settings, AFailedSaveKeepsTheOldFileAndSaysSo) {
  const struct {
    const char* label;
    bool link;     // config.ini is a link to the real file
    rlim_t limit;  // the largest file the save may write
  } cases[] = {{"disk full", false, 8}, {"a link in the file's place", true, RLIM_INFINITY}};
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.Path() / "config.ini");
    const std::string file = c.link ? "real.ini" : "config.ini";
    dir_.Write(file, "[Settings]\r\nMsgID=1\r\nLanguage=English\r\n");
    if (c.link)
      std::filesystem::create_symlink(dir_.Path() / "real.ini", dir_.Path() / "config.ini");
    TProgramSettings s = Make();
    s.LoadSettings(ProgramVersionInfo(), 0x0409);
    // Read after loading, since loading may itself have changed the file.
    const std::string old_file = dir_.Read(file);
    // Only a failure of the save below may count, not one from loading.
    save_failures_.clear();
    s.MsgID = 2;
    pid_t pid = ::fork();
    if (pid == 0) {
      test::DebugCapture debug;
      const rlimit size{c.limit, c.limit};
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG, as on a full disk with ENOSPC
      ::setrlimit(RLIMIT_FSIZE, &size);
      s.SaveSettings({});
      // Expectations that fail in the child would be lost to the parent, so the result travels in
      // the exit status: 1 for the user's message, 2 for the debug line, 3 for both. A status of 1
      // therefore means the debug line was missing.
      bool told = save_failures_.size() == 1 &&
                  save_failures_[0].starts_with(u"The settings could not be saved: ");
      bool logged = false;
      for (const std::string& line : debug.Lines())
        logged = logged || line.starts_with("Cannot save the settings: ");
      ::_exit((told ? 1 : 0) | (logged ? 2 : 0));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.label << ": " << status;
    EXPECT_EQ(dir_.Read(file), old_file) << c.label;
  }
}

// A save killed part-way leaves its temporary file; the next save removes it, but not the one
// another save is writing at the time.
TEST_F(Settings, TheNextSaveRemovesTheTemporaryFilesOfEarlierOnes) {
  dir_.Write("config.ini", "[Settings]\r\nMsgID=1\r\n");
  TProgramSettings s = Make();
  s.LoadSettings(ProgramVersionInfo(), 0x0409);
  // Four bytes are too few for the file, so the child dies with its temporary file unfinished.
  ASSERT_TRUE(SaveKilledAfter(s, {u"/"}, 4));
  dir_.Write("config.ini.tmp00000000AB", "being written");
  int writing = ::open(dir_.Path("config.ini.tmp00000000AB").c_str(), O_RDONLY | O_CLOEXEC);
  // The lock marks the file as in use. It belongs to this open descriptor, so a save in the same
  // process that opens the file anew meets it as another process would.
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);
  // Shares the prefix but not the form of a temporary name, so the clean-up must leave it alone.
  dir_.Write("config.ini.tmp-not-ours", "x");
  int temporaries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
    temporaries += e.path().filename().string().starts_with("config.ini.tmp");
  // Without this count the final listing would also pass if the killed save had left nothing to
  // remove.
  ASSERT_EQ(temporaries, 3);  // the killed save's and the two above
  s.MsgID = 3;
  s.SaveSettings({u"/"});
  ::close(writing);
  EXPECT_EQ(dir_.Listing(),
            "Languages config.ini config.ini.tmp-not-ours config.ini.tmp00000000AB ");
  EXPECT_EQ(Config().ReadInteger(u"Settings", u"MsgID", 0), 3);
}

}  // namespace
}  // namespace vt::app
