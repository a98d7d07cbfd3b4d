// The program's settings in the user's "config.ini" (defaults from the one beside the program),
// and the choice of its language from the language files in "Languages/" beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/online_services.h"
#include "app/version.h"
#include "base/ini_edit.h"
#include "base/ini_file.h"
#include "base/string_list.h"
#include "base/text.h"

namespace vt::app {

inline constexpr const char16_t* kLanguageLoadFailed =
    u"Can not load language file, please re-install the program to fix the issue.";

class TProgramSettings {
 public:
  struct Hooks {
    // Applies the newly loaded language to the main window.
    std::function<void()> apply_language;
    // Closes and starts again the companion help program when it runs, so that it follows.
    std::function<void()> restart_help;
    // Shows `message` and ends the process with a failure status; the default writes it to
    // standard error and exits with status 1.
    std::function<void(const base::String& message)> fatal;
    // Says that the settings could not be saved (`message` says why), where the program can
    // show it; the debug output hears of it in any case.
    std::function<void(const base::String& message)> save_failed;
  };

  // Both folders end with the path delimiter. The settings file lies in `config_folder` (the
  // user's own, private folder; empty: the program's folder), and a "config.ini" beside the
  // program gives the installation's defaults for the values it does not hold.
  TProgramSettings(base::String program_folder, IOnlineServices& services, Hooks hooks,
                   base::String config_folder = {});

  const base::String& ProgramFolder() const { return program_folder_; }
  const base::String& ConfigPath() const { return config_path_; }

  // Lists the names (without ".ini") of the files in the language folder, by name.
  void ListLanguageFiles();
  const base::StringList& LanguageNames() const { return language_names_; }

  // The first listed language whose file's "Translation"/"LangCode" holds `ui_language` as
  // four hexadecimal digits; "English" when none does.
  base::String DetectLanguage(uint16_t ui_language) const;

  // Loads the language `name`, else English (the name stays), applies it and stores the name.
  // Without an English file either, the fatal hook runs with kLanguageLoadFailed and false is
  // returned if it comes back.
  bool SetLanguage(base::StringView name);

  // Reads "config.ini", posts the install statistics when the stored setup version differs from
  // `version`'s text, and loads the language (detected from `ui_language` when none is stored).
  void LoadSettings(const TFixedFileInfo& version, uint16_t ui_language);
  // Writes the settings back with the ticked volumes (as SaveDriveSelection), all in one replace
  // of the file, so that an end part-way leaves the old settings or the new ones whole. Nothing
  // is written when the file was there but could not be read at LoadSettings: the user's
  // settings are kept rather than replaced with defaults. A value that cannot be stored is left
  // out; a save that fails keeps the old file and is reported (Hooks::save_failed).
  void SaveSettings(const std::vector<base::String>& ticked_roots);
  // Sets FirstRun and writes it to the settings file at once, for the companion program to read
  // when it starts. A failed save is reported.
  void WriteFirstRun();
  // Replaces "DirList" with `roots`, each a key with an empty value, in one replace of the file.
  // A failed save is reported.
  void SaveDriveSelection(const std::vector<base::String>& roots);

  base::String LanguageName;
  bool FirstRun = true;
  bool AutoRunHelp = true;
  int MsgID = 0;
  bool GetNews = true;
  bool CheckNewVer = true;
  base::String SetupVer;
  base::String InstallGuid;
  base::String VersionText;
  base::StringList KeywordHistory;

 private:
  base::String LanguageFile(base::StringView name) const;
  // Runs `write` on the settings file in memory and stores the result at once; a failure is
  // reported and the old file kept.
  void Write(const std::function<void(base::IniEdit&)>& write);
  static void ReplaceDriveSelection(base::IniEdit& ini, const std::vector<base::String>& roots);

  base::String program_folder_;
  base::String config_path_;
  base::String defaults_path_;
  IOnlineServices& services_;
  Hooks hooks_;
  base::StringList language_names_;
  bool readable_ = true;
};

}  // namespace vt::app
