// The user's interface language as the language files name it: a Windows language identifier
// (0x0409 US English, 0x0407 German, 0x0804 Chinese, PRC), looked up from the POSIX locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt::app {

// The identifier of a locale name such as "de_DE.UTF-8" or "zh_CN@stroke": by language and
// territory, else by the language's main identifier; US English for "C", "POSIX", an empty
// name or a language the table does not know.
uint16_t LanguageCodeForLocale(std::string_view locale);

// The identifier of the user's message locale (LC_ALL, else LC_MESSAGES, else LANG).
uint16_t UserLanguageCode();

}  // namespace vt::app
