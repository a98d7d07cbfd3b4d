#include "app/language.h"

#include <memory>
#include <vector>

#include "app/charsets.h"
#include "app/general_routines.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "base/mem_ini_file.h"
#include "platform/sys/file_facts.h"

namespace vt::app {

namespace {

struct LanguageState {
  base::String path;
  std::unique_ptr<base::MemIniFile> file;
};

LanguageState& State() {
  static LanguageState state;
  return state;
}

bool CurrentFileExists() {
  return sys::FileExistsEx(State().path);
}

std::vector<base::String> Pieces(base::StringView list) {
  std::vector<base::String> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t bar = list.find(u'|', start);
    if (bar == base::StringView::npos) bar = list.size();
    base::StringView piece = base::TrimView(list.substr(start, bar - start));
    if (!piece.empty()) out.push_back(base::UpperCase(piece));
    start = bar + 1;
  }
  return out;
}

}  // namespace

void SetLanguageFilePath(base::StringView path) {
  State().path = base::String(path);
  State().file.reset();
}

const base::String& LanguageFilePath() {
  return State().path;
}

void ReloadLanguageFile() {
  LanguageState& s = State();
  s.file.reset();
  if (!CurrentFileExists()) return;
  try {
    s.file = std::make_unique<base::MemIniFile>(s.path);
  } catch (const base::Error&) {
    // An unreadable file gives the built-in texts, as a missing one does.
  }
}

base::String ReadLangString(base::StringView section, base::StringView key, base::StringView def) {
  if (section.empty() || key.empty()) return base::String(def);
  if (!State().file) ReloadLanguageFile();
  if (!State().file) return base::String(def);
  return State().file->ReadString(section, key, def);
}

base::String GetLangFontName() {
  if (!CurrentFileExists()) return u"Tahoma";
  return base::IniFile(State().path).ReadString(u"Translation", u"DefaultFont", u"Tahoma");
}

int GetLangFontSize() {
  if (!CurrentFileExists()) return 8;
  return base::IniFile(State().path).ReadInteger(u"Translation", u"DefaultFontSize", 8);
}

int GetLangCharset() {
  if (!CurrentFileExists()) return DEFAULT_CHARSET;
  return CharsetFromName(
      base::IniFile(State().path).ReadString(u"Translation", u"DefaultCharSet", u"ANSI_CHARSET"));
}

bool LangCodesMatch(base::StringView a, base::StringView b) {
  std::vector<base::String> left = Pieces(a), right = Pieces(b);
  for (const base::String& l : left)
    for (const base::String& r : right)
      if (l == r) return true;
  return false;
}

bool IsLangCodeSupported(base::StringView code) {
  return LangCodesMatch(code, ReadLangString(u"Translation", u"LangCode", u""));
}

}  // namespace vt::app
