/*
 * Turns a UTC file time into local time and into text by the given format settings.
 */
#include "app/date_text.h"

namespace vt::app {

base::SystemTime FileTimeToLocalDateTime(base::FileTime utc) {
  return base::FileTimeToSystemTime(base::FileTimeToLocalFileTime(utc));
}

base::String FileTimeToDateText(base::FileTime utc, const TFormatSettings& fs) {
  base::SystemTime t = FileTimeToLocalDateTime(utc);
  base::String text = FormatSystemTime(fs.ShortDateFormat, t, fs);
  // Tested on the local time: exactly midnight there gives the date alone, while one millisecond
  // later adds the time.
  if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.milliseconds == 0) return text;
  return text + u" " + FormatSystemTime(fs.LongTimeFormat, t, fs);
}

}  // namespace vt::app
