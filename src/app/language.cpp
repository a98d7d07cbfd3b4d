/*
 * Looks up texts and the font of the current language file. One shared state holds the path, the
 * loaded file and the font; a new path or a reload drops the last two. Texts are then served from
 * the copy in memory, which a lookup loads if it is absent, while the font is read from the file
 * separately on its first request.
 */
#include "app/language.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/charsets.h"
#include "app/general_routines.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "base/mem_ini_file.h"
#include "platform/sys/file_facts.h"

namespace vt::app {

namespace {

// The language's font, read from the file once per language.
struct LanguageFont {
  base::String name = u"Tahoma";
  int size = 8;
  int charset = DEFAULT_CHARSET;
};

// A null file means not loaded or not readable; an empty font means not asked for since the last
// reset.
struct LanguageState {
  base::String path;
  std::unique_ptr<base::MemIniFile> file;
  std::optional<LanguageFont> font;
};

LanguageState& State() {
  static LanguageState state;
  return state;
}

bool CurrentFileExists() {
  return sys::FileExistsEx(State().path);
}

// Without a further bar the piece runs to the end, and start becomes size + 1, which ends the
// loop. For "a| B " the pieces are "A" and "B".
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
  State().font.reset();
}

const base::String& LanguageFilePath() {
  return State().path;
}

void ReloadLanguageFile() {
  LanguageState& s = State();
  s.file.reset();
  s.font.reset();
  if (!CurrentFileExists()) return;
  try {
    s.file = std::make_unique<base::MemIniFile>(s.path);
  } catch (const base::Error&) {
    // An unreadable file gives the built-in texts, as a missing one does.
  }
}

base::String ReadLangString(base::StringView section, base::StringView key, base::StringView def) {
  if (section.empty() || key.empty()) return base::String(def);
  // As long as no file could be loaded, each lookup tries again, so a file that appears later is
  // picked up.
  if (!State().file) ReloadLanguageFile();
  if (!State().file) return base::String(def);
  return State().file->ReadString(section, key, def);
}

// A text without the mark comes back unchanged, and a mark inside the value is not replaced in
// turn.
base::String FillLangMark(base::String text, base::StringView mark, base::StringView value) {
  const size_t at = text.find(mark);
  if (at != base::String::npos) text.replace(at, mark.size(), value);
  return text;
}

namespace {

// Read from the file itself (as the settings file is read), not from the loaded copy; once per
// language, as the font is asked for on every paint.
const LanguageFont& Font() {
  LanguageState& s = State();
  if (s.font) return *s.font;
  // Filled before the file is looked for, so that the defaults also count as an answer and later
  // calls return at the first test.
  s.font.emplace();
  if (!CurrentFileExists()) return *s.font;
  base::IniFile ini(s.path);
  s.font->name = ini.ReadString(u"Translation", u"DefaultFont", u"Tahoma");
  s.font->size = ini.ReadInteger(u"Translation", u"DefaultFontSize", 8);
  s.font->charset =
      CharsetFromName(ini.ReadString(u"Translation", u"DefaultCharSet", u"ANSI_CHARSET"));
  return *s.font;
}

}  // namespace

base::String GetLangFontName() {
  return Font().name;
}

int GetLangFontSize() {
  return Font().size;
}

int GetLangCharset() {
  return Font().charset;
}

// Compares each piece with each; "0407|0807" and "0807" match, and a list without pieces matches
// nothing.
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
