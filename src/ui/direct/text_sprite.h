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

// The sprite of `box` cut from `ground`, blended into `target` at `box` with constant `alpha`.
// Nothing when the box does not lie inside the ground.
void DrawTextSprite(const classlib::TBitmap* ground, classlib::TBitmap* target,
                    const classlib::TRect& box, base::StringView text, const gdi::Font& font,
                    unsigned format, uint8_t alpha = 255);

// A caption box of a button width x height, in its own coordinates: from x (6 when x is not
// above 0) for `text_width` pixels up to width - 2, centred down by the text height plus
// `top_fix` and ending by height - 2. `truncated` tells whether the caption is cut.
classlib::TRect FitCaption(int x, int text_width, int text_height, int width, int height,
                           int top_fix, bool& truncated);

}  // namespace vt::direct
