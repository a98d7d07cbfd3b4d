// The picture size limits of the decoders, kept in base so that every reader shares them.
#pragma once

#include "base/image_limits.h"

namespace vt::classlib {

using base::AcceptableImageSize;
using base::kMaxImagePixels;
using base::kMaxImageSide;

}  // namespace vt::classlib
