// Record times as the user reads them.
#pragma once

#include "app/format_settings.h"

namespace vt::app {

// A UTC FILETIME on the local clock, as calendar fields.
base::SystemTime FileTimeToLocalDateTime(base::FileTime utc);

// The short date, a blank and the long time of `utc` on the local clock; the date alone when the
// local time is exactly midnight.
base::String FileTimeToDateText(base::FileTime utc, const TFormatSettings& fs);

}  // namespace vt::app
