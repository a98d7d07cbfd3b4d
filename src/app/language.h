// The language file: every text the user sees is looked up here by section and key, with the
// English text at the call site as the default. The current file is loaded into memory on the
// first lookup and kept until the language changes. Main thread only.
#pragma once

#include "base/text.h"

namespace vt::app {

// The text of section/key in the current language file; `def` when either name is empty, when
// no language file can be read, or when the file lacks the key.
base::String ReadLangString(base::StringView section, base::StringView key, base::StringView def);
// `text` with its first `mark` ("%s") replaced by `value`: a language text is never used as a
// format, so a translator's stray mark cannot read beyond the value.
base::String FillLangMark(base::String text, base::StringView mark, base::StringView value);

// The file that lookups read from now on; loaded on the next lookup.
void SetLanguageFilePath(base::StringView path);
const base::String& LanguageFilePath();
// Drops the loaded file and loads the current one again when it exists.
void ReloadLanguageFile();

// The language's font, read from the current file once per language (again after
// SetLanguageFilePath or ReloadLanguageFile): "Translation"/"DefaultFont"
// ("Tahoma"), "DefaultFontSize" (8), "DefaultCharSet" ("ANSI_CHARSET", as a number). Without a
// current file: "Tahoma", 8 and DEFAULT_CHARSET.
base::String GetLangFontName();
int GetLangFontSize();
int GetLangCharset();

// Whether the loaded language serves `code`: both it and the file's "Translation"/"LangCode"
// are lists separated by "|", and any piece of one equal to any piece of the other (case
// ignored, blanks trimmed, empty pieces skipped) is a match. A blank `code` never matches.
bool IsLangCodeSupported(base::StringView code);

// Whether two "|"-separated lists of language codes share a piece, compared as above.
bool LangCodesMatch(base::StringView a, base::StringView b);

}  // namespace vt::app
