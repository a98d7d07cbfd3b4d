/*
 * Holds the settings as plain fields, fills them at start and stores them again through one
 * function, Write. LoadSettings reads the user's file with the installation's file as fallback,
 * key by key, then calls SetLanguage, which itself writes to the user's file. ListLanguageFiles
 * has to run before LoadSettings when no language is stored, since DetectLanguage searches only
 * the list it fills and otherwise answers English. A user's file that exists but cannot be read
 * clears readable_, and from then on Write does nothing.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/general_routines.h"
#include "app/language.h"
#include "base/debug_output.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/ini_edit.h"
#include "base/mem_ini_file.h"
#include "platform/sys/file_facts.h"

namespace vt::app {

namespace {

constexpr char16_t kSettings[] = u"Settings";

// std::_Exit runs no destructors or atexit handlers and does not come back, so SetLanguage reaches
// its false result only with a hook that returns.
void DefaultFatal(const base::String& message) {
  std::fprintf(stderr, "%s\n", base::ToUtf8(message).c_str());
  std::_Exit(1);
}

bool IsIniName(const std::filesystem::path& name) {
  return base::SameText(base::FromUtf8(name.extension().string()), std::string_view(".ini"));
}

// A value that cannot be stored is left out; the others are still saved.
template <typename F>
void Change(F&& change) {
  // Without this guard around each value, one base::Error would leave the callback given to Write
  // before Commit, and none of the values would be stored.
  try {
    change();
  } catch (const base::Error&) {
  }
}

}  // namespace

// program_folder_ is declared before both paths and so is already set when they are built from it.
// With an empty `config_folder` both paths name the same file, and the fallback then finds nothing
// more.
TProgramSettings::TProgramSettings(base::String program_folder, IOnlineServices& services,
                                   Hooks hooks, base::String config_folder)
    : program_folder_(std::move(program_folder)),
      config_path_((config_folder.empty() ? program_folder_ : config_folder) + u"config.ini"),
      defaults_path_(program_folder_ + u"config.ini"),
      services_(services),
      hooks_(std::move(hooks)) {
  // SetLanguage calls this hook without a test, so it must not stay empty; the other hooks are
  // tested before each call.
  if (!hooks_.fatal) hooks_.fatal = DefaultFatal;
}

base::String TProgramSettings::LanguageFile(base::StringView name) const {
  return program_folder_ + u"Languages" + base::PathDelim + base::String(name) + u".ini";
}

void TProgramSettings::ListLanguageFiles() {
  language_names_.Clear();
  std::error_code ec;
  // With the folder missing, the iterator only sets `ec` and starts at its end, so the list stays
  // empty. The Clear above makes a second call replace the names instead of adding to them.
  std::filesystem::path folder(base::ToUtf8(program_folder_ + u"Languages"));
  std::vector<base::String> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::path name = entry.path().filename();
    if (IsIniName(name)) names.push_back(base::FromUtf8(name.stem().string()));
  }
  // Directory order means nothing here; the user sees the names sorted, as Windows lists them.
  std::sort(names.begin(), names.end(), [](const base::String& a, const base::String& b) {
    return base::CompareText(a, b) < 0;
  });
  for (const base::String& n : names) language_names_.Add(n);
}

base::String TProgramSettings::DetectLanguage(uint16_t ui_language) const {
  // Language 1031, for example, is 0x407 and is looked for as "0407".
  base::String code = base::IntToHex(ui_language, 4);
  try {
    for (int i = 0; i < language_names_.Count(); ++i) {
      base::String path = LanguageFile(language_names_[i]);
      // A file that went away after the listing is skipped and the search goes on, unlike one that
      // raises an error.
      if (!sys::FileExistsEx(path)) continue;
      base::MemIniFile file(path);
      if (LangCodesMatch(file.ReadString(u"Translation", u"LangCode", u""), code))
        return language_names_[i];
    }
  } catch (const base::Error&) {
    // A file that cannot be read ends the search.
  }
  return u"English";
}

bool TProgramSettings::SetLanguage(base::StringView name) {
  // A name is a file in the language folder, never a path leading out of it.
  base::String path = LanguageFile(name);
  if (name.find(base::PathDelim) == base::StringView::npos && sys::FileExistsEx(path)) {
    // LoadSettings passes a view of LanguageName itself, so the text is copied before the member
    // is replaced. The English fallback below leaves the member alone: the name Write stores there
    // is the one it held before.
    LanguageName = base::String(name);
  } else {
    path = LanguageFile(u"English");
    if (!sys::FileExistsEx(path)) {
      hooks_.fatal(kLanguageLoadFailed);
      return false;
    }
  }
  // The order matters: the new texts are loaded before apply_language shows them, and the name is
  // in the file before restart_help starts a program that should follow it.
  SetLanguageFilePath(path);
  ReloadLanguageFile();
  if (hooks_.apply_language) hooks_.apply_language();
  Write([&](base::IniEdit& ini) { ini.WriteString(kSettings, u"Language", LanguageName); });
  if (hooks_.restart_help) hooks_.restart_help();
  return true;
}

void TProgramSettings::LoadSettings(const TFixedFileInfo& version, uint16_t ui_language) {
  try {
    // Only a probe, whose result is dropped: it tells a file that cannot be read from one that is
    // absent. It must come before SetLanguage below, whose Write looks at readable_.
    base::ReadFileIfExists(config_path_);
  } catch (const base::Error&) {
    readable_ = false;
  }
  base::IniFile ini(config_path_);
  // What the user has not set comes from the installation's file beside the program.
  base::IniFile installed(defaults_path_);
  // Chosen for each key by itself: a user's file that holds only MsgID still gets GetNews from the
  // installation's file, and the default in the call applies when neither has the key.
  auto from = [&](base::StringView key) -> const base::IniFile& {
    return ini.ValueExists(kSettings, key) ? ini : installed;
  };
  // The key is tested again because `from` also returns the installation's file when neither file
  // has it; only then is the language detected.
  LanguageName = from(u"Language").ValueExists(kSettings, u"Language")
                     ? from(u"Language").ReadString(kSettings, u"Language", u"English")
                     : DetectLanguage(ui_language);
  FirstRun = from(u"FirstRun").ReadBool(kSettings, u"FirstRun", true);
  InstallGuid = services_.GetInstallGuid();
  AutoRunHelp = from(u"AutoRunHelp").ReadBool(kSettings, u"AutoRunHelp", true);
  MsgID = from(u"MsgID").ReadInteger(kSettings, u"MsgID", 0);
  GetNews = from(u"GetNews").ReadBool(kSettings, u"GetNews", true);
  CheckNewVer = from(u"CheckNewVer").ReadBool(kSettings, u"CheckNewVer", true);
  SetupVer = from(u"SetupVer").ReadString(kSettings, u"SetupVer", u"");
  VersionText = app::VersionText(version);
  // The new SetupVer is only in memory here; SaveSettings stores it. InstallGuid has to be fetched
  // before this, as it is posted along.
  if (SetupVer != VersionText) {
    services_.PostInstallStatus(VersionText, InstallGuid);
    SetupVer = VersionText;
  }
  SetLanguage(LanguageName);
  // The keywords are the section's keys, as SaveSettings writes them with empty values. They come
  // from the user's file alone, with no fallback.
  ini.ReadSection(u"KeyWord", KeywordHistory);
}

// SaveSettings does not write FirstRun, so this is where the key reaches the file.
void TProgramSettings::WriteFirstRun() {
  FirstRun = true;
  Write([](base::IniEdit& ini) { ini.WriteBool(kSettings, u"FirstRun", true); });
}

// Opens the file anew on each call, so a caller changes just the keys its callback touches. A
// base::Error from opening, from the callback or from Commit ends in the same report.
void TProgramSettings::Write(const std::function<void(base::IniEdit&)>& write) {
  if (!readable_) return;
  try {
    base::IniEdit ini(config_path_);
    write(ini);
    ini.Commit();
  } catch (const base::Error& e) {
    // The program goes on without the values stored, but nobody is left to believe them saved.
    base::DebugOutput("Cannot save the settings: " + std::string(e.what()));
    if (hooks_.save_failed)
      hooks_.save_failed(
          ReadLangString(u"Message", u"SaveFailed", u"The settings could not be saved:") + u" " +
          base::FromUtf8(e.what()));
  }
}

void TProgramSettings::SaveSettings(const std::vector<base::String>& ticked_roots) {
  Write([&](base::IniEdit& ini) {
    Change([&] { ini.WriteString(kSettings, u"Language", LanguageName); });
    Change([&] { ini.WriteString(kSettings, u"SetupVer", SetupVer); });
    Change([&] { ini.WriteInteger(kSettings, u"MsgID", MsgID); });
    Change([&] { ini.WriteBool(kSettings, u"GetNews", GetNews); });
    Change([&] { ini.WriteBool(kSettings, u"CheckNewVer", CheckNewVer); });
    // One guard per keyword, so that a keyword the file cannot hold costs only itself.
    for (int i = 0; i < KeywordHistory.Count(); ++i)
      Change([&] { ini.WriteString(u"KeyWord", KeywordHistory[i], u""); });
    ReplaceDriveSelection(ini, ticked_roots);
  });
}

void TProgramSettings::SaveDriveSelection(const std::vector<base::String>& roots) {
  Write([&](base::IniEdit& ini) { ReplaceDriveSelection(ini, roots); });
}

void TProgramSettings::ReplaceDriveSelection(base::IniEdit& ini,
                                             const std::vector<base::String>& roots) {
  // Erased first, so that volumes no longer ticked do not stay as keys. Both callers run this
  // inside Write, so the erasing and the new keys are stored by the same Commit.
  ini.EraseSection(u"DirList");
  for (const base::String& root : roots) Change([&] { ini.WriteString(u"DirList", root, u""); });
}

}  // namespace vt::app
