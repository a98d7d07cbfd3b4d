// Sizes as the result list shows them: bytes, KB, MB or GB with one decimal.
#pragma once

#include <cstdint>

#include "app/format_settings.h"

namespace vt::app {

// "#,##0 Bytes" below 1024 and for every negative size; else the size in KB, MB or GB as
// "#,##0.0 <unit>", rounded to the nearest tenth, with the user's separators. Whole-number
// arithmetic, so every 64-bit size is exact.
base::String FormatFileSize(int64_t size, const TFormatSettings& fs);

}  // namespace vt::app
