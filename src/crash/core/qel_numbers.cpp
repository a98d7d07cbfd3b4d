/*
 * Formats byte counts in integer arithmetic: a size is scaled to hundredths of its unit, then the
 * separator is inserted two digits from the end.
 */
#include "crash/core/qel_numbers.h"

#include <langinfo.h>
#include <locale.h>

#include "base/text.h"

namespace vt::crash {
namespace {

// The separator of the locale the user's environment names, without touching the process's
// own locale (which stays "C" for the rest of the program).
char16_t ReadDecimalSeparator() {
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return u',';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // Copied before freelocale, which may invalidate the string radix points to.
  const std::u16string text = radix != nullptr ? base::FromUtf8(radix) : std::u16string();
  freelocale(loc);
  return text.empty() ? u',' : text[0];
}

std::u16string WithHundredths(uint64_t hundredths, char16_t separator, const char16_t* unit) {
  std::u16string digits = detail::Decimal<char16_t>(hundredths, false);
  // At least three digits leave one before the separator: 5 becomes "005", then "0.05".
  PadToLength(digits, 3, u'0');
  digits.insert(digits.size() - 2, 1, separator);
  return digits + unit;
}

}  // namespace

char16_t LocaleDecimalSeparator() {
  static const char16_t separator = ReadDecimalSeparator();
  return separator;
}

std::u16string ByteSizeText(uint64_t bytes, char16_t separator) {
  constexpr uint64_t kKiB = 1024;
  if (bytes < kKiB) return detail::Decimal<char16_t>(bytes, false) + u" Bytes";
  if (bytes < kKiB * kKiB) return WithHundredths(bytes * 100 / kKiB, separator, u" KB");
  if (bytes < kKiB * kKiB * kKiB)
    return WithHundredths(bytes / kKiB * 100 / kKiB, separator, u" MB");
  // Dividing before multiplying by 100 keeps the largest counts within 64 bits. 1,610,612,736
  // bytes give 1,536, then 153,600 / 1,024 = 150, so "1.50 GB".
  return WithHundredths(bytes / kKiB / kKiB * 100 / kKiB, separator, u" GB");
}

}  // namespace vt::crash
