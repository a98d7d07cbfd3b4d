// Text on a layered back bitmap: the pixels under a box are cut out, the text is drawn on the
// cut with a clear brush, and the pixels the text changed get alpha 255, so the text shows
// solid however transparent the ground under it is.
#pragma once

#include <memory>

#include "base/text.h"
#include "classlib/bitmap.h"
#include "classlib/types.h"
#include "platform/gdi/font.h"

namespace vt::direct {

// The cut of `box` with the text drawn into it by the DrawText `format`; none when the box
// does not lie inside the bitmap.
std::unique_ptr<classlib::TBitmap> TextSprite(const classlib::TBitmap* back,
                                              const classlib::TRect& box, base::StringView text,
                                              const gdi::Font& font, unsigned format);

}  // namespace vt::direct
