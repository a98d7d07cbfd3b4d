// libpng behind the PNG image: decoding into 8-bit B, G, R, A and encoding from it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/stream.h"

namespace vt::classlib::png_codec {

struct Pixels {
  int width = 0;
  int height = 0;
  bool has_alpha = false;     // an alpha channel or a transparent colour (tRNS) in the file
  std::vector<uint8_t> bgra;  // width * height pixels; A is 255 when has_alpha is false
};

// Reads one PNG from the stream's position. Palette, grey, tRNS and 16-bit images come out
// expanded to 8-bit B, G, R, A (16-bit samples scaled with rounding). Raises Error.
Pixels Decode(base::Stream& stream);

// Writes colour type 6 (with alpha) or 2 (without) at bit depth 8 or 16.
void Encode(base::Stream& stream, const Pixels& pixels, int bit_depth);

}  // namespace vt::classlib::png_codec
