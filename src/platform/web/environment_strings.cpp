/*
 * Resolves placeholders such as "%TEMP%" against a table of names and values. The constructors
 * store a lookup function and then fill the table through it, so the same path serves the real
 * environment and a given one. Folder numbers are turned into Linux paths from absolute XDG
 * variables, the user-dirs.dirs file or the home folder; a number without a path gets no entry,
 * and its placeholder stays in the text. Expand only reads the table, and ExpandEnvStrings keeps
 * one such table for the whole process.
 */
#include "platform/web/environment_strings.h"

#include <array>
#include <cstdlib>
#include <fstream>

namespace vt::web {

namespace {

// The index is the special-folder number, so order and holes must stay: 16 is DESKTOPDIRECTORY
// only because nullptr holds place 15.
constexpr std::array<const char16_t*, 61> kFolderNames = {
    u"DESKTOP", u"INTERNET", u"PROGRAMS", u"CONTROLS", u"PRINTERS", u"PERSONAL", u"FAVORITES",
    u"STARTUP", u"RECENT", u"SENDTO", u"BITBUCKET", u"STARTMENU", u"MYDOCUMENTS", u"MYMUSIC",
    u"MYVIDEO", nullptr, u"DESKTOPDIRECTORY", u"DRIVES", u"NETWORK", u"NETHOOD", u"FONTS",
    u"TEMPLATES", u"COMMON_STARTMENU", u"COMMON_PROGRAMS", u"COMMON_STARTUP",
    u"COMMON_DESKTOPDIRECTORY", u"APPDATA", u"PRINTHOOD", u"LOCAL_APPDATA", u"ALTSTARTUP",
    u"COMMON_ALTSTARTUP", u"COMMON_FAVORITES", u"INTERNET_CACHE", u"COOKIES", u"HISTORY",
    u"COMMON_APPDATA", u"WINDOWS", u"SYSTEM", u"PROGRAM_FILES", u"MYPICTURES", u"PROFILE",
    u"SYSTEMX86", u"PROGRAM_FILESX86", u"PROGRAM_FILES_COMMON", u"PROGRAM_FILES_COMMONX86",
    u"COMMON_TEMPLATES", u"COMMON_DOCUMENTS", u"COMMON_ADMINTOOLS", u"ADMINTOOLS",
    u"CONNECTIONS", nullptr, nullptr, nullptr, u"COMMON_MUSIC", u"COMMON_PICTURES",
    u"COMMON_VIDEO", u"RESOURCES", u"RESOURCES_LOCALIZED", u"COMMON_OEM_LINKS",
    u"CDBURN_AREA", nullptr};

constexpr int kProfile = 40;

constexpr std::array<const char*, 16> kVariables = {
    "ALLUSERSPROFILE", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH", "LOCALAPPDATA",
    "ProgramData", "ProgramFiles", "PUBLIC", "SystemDrive", "SystemRoot", "TEMP", "TMP",
    "USERPROFILE", "windir", "ProgramW6432", "CommonProgramW6432"};

// Where in `text`, from `from`, `pattern` starts ignoring ASCII case; npos when nowhere.
size_t FindText(base::StringView text, base::StringView pattern, size_t from) {
  if (pattern.size() > text.size()) return base::String::npos;
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    if (base::SameText(text.substr(i, pattern.size()), pattern)) return i;
  }
  return base::String::npos;
}

// The value of `key` in the user-dirs file: a line KEY="value", "$HOME" at the start of the
// value standing for the home folder.
std::string ReadUserDir(const std::string& file, const char* key, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    // The prefix must start the line, which rules out commented lines. The extra character
    // demanded keeps the opening quote of a line that ends there from passing as the closing one.
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
      continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // With home /home/u, $HOME/Music becomes /home/u/Music; 5 is the length of $HOME.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // The first matching line decides: a relative value gives empty, and later lines for the key
    // are not tried.
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

base::StringView SpecialFolderName(int csidl) {
  if (csidl < 0 || csidl >= static_cast<int>(kFolderNames.size()) || !kFolderNames[csidl])
    return {};
  return kFolderNames[csidl];
}

TEnvironmentStrings::TEnvironmentStrings()
    : TEnvironmentStrings([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied, because a later change to the environment may invalidate getenv's pointer.
        return std::string(value);
      }) {}

TEnvironmentStrings::TEnvironmentStrings(Lookup lookup) : lookup_(std::move(lookup)) {
  // Must follow the setting of lookup_, since Build reads the environment through it.
  Build();
}

// Folders go in before variables; Add keeps the first of two equal names, so this order also
// decides which value wins.
void TEnvironmentStrings::Build() {
  for (int csidl = 0; csidl < static_cast<int>(kFolderNames.size()); ++csidl) {
    if (SpecialFolderName(csidl).empty()) continue;
    base::String path = GetSpecialFolder(csidl);
    if (!path.empty()) Add(SpecialFolderName(csidl), path);
  }
  Add(u"LOCAL_APPDATA_LOW", GetSpecialFolder(kProfile) + u"/AppData/LocalLow");
  for (const char* variable : kVariables) {
    std::optional<std::string> value = Env(variable);
    if (value && !value->empty()) Add(base::FromUtf8(variable), base::FromUtf8(*value));
  }
}

std::optional<std::string> TEnvironmentStrings::Env(const char* name) const {
  // Calling an empty std::function would throw, so a missing lookup reads as an empty environment.
  return lookup_ ? lookup_(name) : std::nullopt;
}

std::string TEnvironmentStrings::Home() const {
  std::optional<std::string> home = Env("HOME");
  return home && !home->empty() && (*home)[0] == '/' ? *home : std::string();
}

std::string TEnvironmentStrings::XdgUserDir(const char* key) const {
  std::string home = Home();
  std::optional<std::string> config = Env("XDG_CONFIG_HOME");
  std::string folder = config && !config->empty() && (*config)[0] == '/'
                           ? *config
                           : (home.empty() ? std::string() : home + "/.config");
  if (folder.empty()) return {};
  return ReadUserDir(folder + "/user-dirs.dirs", key, home);
}

// The folders of a Linux desktop that stand for the special folders: the user's XDG folders,
// and the XDG base folders under the home folder. Numbers without a counterpart here give
// nothing.
base::String TEnvironmentStrings::GetSpecialFolder(int csidl) const {
  std::string home = Home();
  // A variable that is unset, empty or relative falls back to the home folder: with HOME=/home/u
  // and no XDG_DATA_HOME, number 28 gives /home/u/.local/share.
  auto base_dir = [&](const char* variable, const char* fallback) -> std::string {
    std::optional<std::string> value = Env(variable);
    if (value && !value->empty() && (*value)[0] == '/') return *value;
    return home.empty() ? std::string() : home + fallback;
  };
  std::string path;
  switch (csidl) {
    case 0: case 16: path = XdgUserDir("XDG_DESKTOP_DIR"); break;
    case 5: case 12: path = XdgUserDir("XDG_DOCUMENTS_DIR"); break;
    case 13: path = XdgUserDir("XDG_MUSIC_DIR"); break;
    case 14: path = XdgUserDir("XDG_VIDEOS_DIR"); break;
    case 21: path = XdgUserDir("XDG_TEMPLATES_DIR"); break;
    case 39: path = XdgUserDir("XDG_PICTURES_DIR"); break;
    case 20:
      path = base_dir("XDG_DATA_HOME", "/.local/share");
      // Without this test an unknown data folder would turn into the path /fonts.
      if (!path.empty()) path += "/fonts";
      break;
    case 26: path = base_dir("XDG_CONFIG_HOME", "/.config"); break;
    case 28: path = base_dir("XDG_DATA_HOME", "/.local/share"); break;
    case 32: path = base_dir("XDG_CACHE_HOME", "/.cache"); break;
    case kProfile: path = home; break;
    default: break;
  }
  return base::FromUtf8(path);
}

void TEnvironmentStrings::Add(base::StringView name, base::StringView value) {
  for (const TEnvironmentStringRec& entry : entries_) {
    if (base::SameText(entry.Name, name)) return;
  }
  entries_.push_back({base::String(name), base::String(value)});
}

base::String TEnvironmentStrings::Expand(base::StringView text) const {
  base::String result(text);
  for (const TEnvironmentStringRec& entry : entries_) {
    const base::String placeholder = u"%" + entry.Name + u"%";
    size_t at = FindText(result, placeholder, 0);
    while (at != base::String::npos) {
      result.replace(at, placeholder.size(), entry.Value);
      // The search resumes behind the inserted value, so a value containing its own placeholder is
      // not expanded again and the loop ends. With TEMP=/tmp, "%temp%/a" becomes "/tmp/a" and the
      // next search starts at 4.
      at = FindText(result, placeholder, at + entry.Value.size());
    }
  }
  return result;
}

base::String ExpandEnvStrings(base::StringView text) {
  // Initialised once, on the first call, even with several threads calling; later changes to the
  // environment are not seen.
  static const TEnvironmentStrings table;
  return table.Expand(text);
}

}  // namespace vt::web
