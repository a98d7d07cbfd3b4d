/*
 * Turns a POSIX locale name into a Windows language identifier by means of a constant table. The
 * user's locale comes from the first environment variable that is set and not empty. It is looked
 * up by language and territory, then by language alone, and falls back to US English.
 */
#include "app/language_codes.h"

#include <cstdlib>
#include <optional>

namespace vt::app {

namespace {

struct LocaleCode {
  std::string_view name;  // language, or language_TERRITORY
  uint16_t code;
};

// A locale whose territory is not listed takes its language's entry.
constexpr LocaleCode kLocaleCodes[] = {
    {"en", 0x0409},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"de", 0x0407},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"zh", 0x0804},    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"zh_MO", 0x1404}, {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"es", 0x0C0A},    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it", 0x0410},
    {"it_CH", 0x0810}, {"ja", 0x0411},    {"ko", 0x0412},    {"nl", 0x0413},    {"nl_BE", 0x0813},
    {"nb", 0x0414},    {"nn", 0x0814},    {"pl", 0x0415},    {"pt", 0x0816},    {"pt_BR", 0x0416},
    {"ru", 0x0419},    {"sv", 0x041D},    {"tr", 0x041F},    {"cs", 0x0405},    {"da", 0x0406},
    {"el", 0x0408},    {"fi", 0x040B},    {"hu", 0x040E},    {"uk", 0x0422},    {"ar", 0x0401},
    {"he", 0x040D},    {"th", 0x041E},    {"vi", 0x042A},    {"id", 0x0421},
};

constexpr uint16_t kUsEnglish = 0x0409;

// Compares exactly, letter case included, and returns the first entry that fits.
std::optional<uint16_t> Find(std::string_view name) {
  for (const LocaleCode& e : kLocaleCodes)
    if (e.name == name) return e.code;
  return std::nullopt;
}

}  // namespace

uint16_t LanguageCodeForLocale(std::string_view locale) {
  // language[_TERRITORY][.codeset][@modifier]
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // For "de_BE.UTF-8" the name is "de_BE", which the table lacks, and the language "de" gives
  // 0x0407. Where no separator is found, substr keeps the whole text.
  std::string_view language = name.substr(0, name.find('_'));
  if (auto code = Find(name)) return *code;
  if (auto code = Find(language)) return *code;
  return kUsEnglish;
}

uint16_t UserLanguageCode() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first filled variable decides even if its locale is unknown: LC_ALL=C gives US English
    // whatever LANG holds.
    if (value && *value) return LanguageCodeForLocale(value);
  }
  return kUsEnglish;
}

}  // namespace vt::app
