/*
 * Turns calendar fields into text by strftime-like patterns, with names and separators read from
 * the user's locale. UserFormatSettings fills a TFormatSettings once from the C library's locale
 * data, and FormatSystemTime walks a pattern, handing each percent directive to Directive.
 * Composite directives call back into FormatSystemTime with a fixed pattern of simple ones, so the
 * recursion ends after one step.
 */
#include "app/format_settings.h"

#include <langinfo.h>
#include <locale.h>

namespace vt::app {

namespace {

// `width` is a minimum: longer numbers are not cut.
base::String Padded(int v, int width, char16_t pad) {
  base::String digits = base::IntToStr(v);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), pad);
  return digits;
}

// The name at `index`, or nothing for a field out of range.
template <size_t N>
base::String Name(const std::array<base::String, N>& names, int index) {
  return index >= 0 && index < static_cast<int>(N) ? names[index] : base::String();
}

base::String Directive(char16_t c, const base::SystemTime& t, const TFormatSettings& fs) {
  // Hours 0 and 12 both give 12, and 13 gives 1.
  int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  switch (c) {
    case u'a':
      return Name(fs.ShortDayNames, t.day_of_week);
    case u'A':
      return Name(fs.LongDayNames, t.day_of_week);
    case u'b':
    case u'h':
      // Months count from 1 and the names from 0; a month of 0 becomes index -1, for which Name
      // returns nothing.
      return Name(fs.ShortMonthNames, t.month - 1);
    case u'B':
      return Name(fs.LongMonthNames, t.month - 1);
    case u'd':
      return Padded(t.day, 2, u'0');
    case u'e':
      return Padded(t.day, 2, u' ');
    case u'm':
      return Padded(t.month, 2, u'0');
    case u'y':
      return Padded(t.year % 100, 2, u'0');
    case u'Y':
      return base::IntToStr(t.year);
    case u'H':
      return Padded(t.hour, 2, u'0');
    case u'I':
      return Padded(hour12, 2, u'0');
    case u'M':
      return Padded(t.minute, 2, u'0');
    case u'S':
      return Padded(t.second, 2, u'0');
    case u'p':
      return t.hour < 12 ? fs.TimeAMString : fs.TimePMString;
    case u'D':
      return FormatSystemTime(u"%m/%d/%y", t, fs);
    case u'F':
      return FormatSystemTime(u"%Y-%m-%d", t, fs);
    case u'R':
      return FormatSystemTime(u"%H:%M", t, fs);
    case u'T':
      return FormatSystemTime(u"%H:%M:%S", t, fs);
    case u'r':
      return FormatSystemTime(u"%I:%M:%S %p", t, fs);
    case u'%':
      return u"%";
    default:
      // An unknown directive is written back as it stood, percent sign included.
      return base::String(u"%") + c;
  }
}

base::String LocaleText(nl_item item, locale_t loc) {
  return base::FromUtf8(::nl_langinfo_l(item, loc));
}

}  // namespace

base::String FormatSystemTime(base::StringView format, const base::SystemTime& t,
                              const TFormatSettings& fs) {
  base::String out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A percent sign at the very end has no directive and is copied as text.
    if (format[i] != u'%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    char16_t c = format[++i];
    // glibc's alternative-era and alternative-digit modifiers: the plain form is written.
    if ((c == u'E' || c == u'O') && i + 1 < format.size()) c = format[++i];
    out += Directive(c, t, fs);
  }
  return out;
}

TFormatSettings UserFormatSettings() {
  TFormatSettings fs;
  // The empty name selects the locale of the user's environment. A separate locale object leaves
  // the program's global locale as it is.
  locale_t loc = ::newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", nullptr);
  // Without a locale the defaults of TFormatSettings are returned.
  if (!loc) return fs;
  fs.ThousandSeparator = LocaleText(THOUSEP, loc);
  fs.DecimalSeparator = LocaleText(RADIXCHAR, loc);
  fs.ShortDateFormat = LocaleText(D_FMT, loc);
  fs.LongTimeFormat = LocaleText(T_FMT, loc);
  fs.TimeAMString = LocaleText(AM_STR, loc);
  fs.TimePMString = LocaleText(PM_STR, loc);
  for (int i = 0; i < 12; ++i) {
    // The langinfo constants for months and days are consecutive, so adding i steps through them,
    // January and Sunday first.
    fs.ShortMonthNames[i] = LocaleText(ABMON_1 + i, loc);
    fs.LongMonthNames[i] = LocaleText(MON_1 + i, loc);
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = LocaleText(ABDAY_1 + i, loc);
    fs.LongDayNames[i] = LocaleText(DAY_1 + i, loc);
  }
  ::freelocale(loc);
  // With no decimal separator, 1.5 KB would read as 15 KB. An empty thousand separator just leaves
  // the digits ungrouped.
  if (fs.DecimalSeparator.empty()) fs.DecimalSeparator = u".";
  return fs;
}

}  // namespace vt::app
