// The user's number, date and time formats, as the class library's format settings hold them.
// Everything that formats for the user takes them as an argument, so tests can fix them.
#pragma once

#include <array>

#include "base/file_time.h"
#include "base/text.h"

namespace vt::app {

struct TFormatSettings {
  base::String ThousandSeparator = u",";  // may be empty: no digit grouping
  base::String DecimalSeparator = u".";
  // strftime-style: %d %e %m %y %Y %H %I %M %S %p, the names %a %A %b %B and the short forms
  // %D %F %R %T %r; any other text stands as it is.
  base::String ShortDateFormat = u"%m/%d/%Y";
  base::String LongTimeFormat = u"%I:%M:%S %p";
  base::String TimeAMString = u"AM";
  base::String TimePMString = u"PM";
  std::array<base::String, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<base::String, 12> LongMonthNames{u"January",   u"February", u"March",    u"April",
                                              u"May",       u"June",     u"July",     u"August",
                                              u"September", u"October",  u"November", u"December"};
  // Sunday first.
  std::array<base::String, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<base::String, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                           u"Thursday", u"Friday", u"Saturday"};
};

// The formats of the user's locale (LC_ALL, then LC_NUMERIC and LC_TIME, then LANG); the
// defaults above when that locale is not installed.
TFormatSettings UserFormatSettings();

// `t` written with `format` (see TFormatSettings).
base::String FormatSystemTime(base::StringView format, const base::SystemTime& t,
                              const TFormatSettings& fs);

}  // namespace vt::app
