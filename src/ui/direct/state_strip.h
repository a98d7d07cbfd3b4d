// The state images of the direct buttons: each frame of a strip is stretched to the button by
// its split, nine-slice when the split gives both a column and a row band, three-slice when it
// gives a column band, else kept as it is.
#pragma once

#include <memory>

#include "classlib/png_image.h"
#include "ui/skin/padding.h"

namespace vt::direct {

enum class TSlicing { kNone, kThree, kNine };

TSlicing SlicingOf(const skin::TVellPadding& split);
// The piece sized for a button of width x height; none when the split does not fit the piece.
std::unique_ptr<classlib::TPngImage> SliceToButton(classlib::TPngImage* piece,
                                                   const skin::TVellPadding& split, int width,
                                                   int height);

}  // namespace vt::direct
