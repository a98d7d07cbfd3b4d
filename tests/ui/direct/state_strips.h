// State strips for the direct buttons: frames of 12 x 10, each of its own colour.
#pragma once

#include "direct_fixture.h"

namespace vt::direct::test {

// The colour of frame i of a strip.
inline Px FrameColour(int i) {
  return {20 + 40 * i, 200 - 30 * i, 60, 255};
}

inline PngPtr Strip(int count) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 12 * count, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12 * count; ++x) Set(*png, x, y, FrameColour(x / 12));
  return png;
}

}  // namespace vt::direct::test
