/*
 * Turns the pixels of an image that differ from a key colour into window region bytes, by
 * collecting one-row runs and letting the region code combine them.
 */
#include "ui/skin/region_data.h"

#include <cstring>

#include "platform/gdi/region.h"

namespace vt::skin {

namespace {

uint32_t ColourAt(const TPngImage& png, int x, int y) {
  const classlib::TPngPixel p = png.Scanline(y)[x];
  return p.r | p.g << 8 | p.b << 16;
}

}  // namespace

void BuildRegionData(const TPngImage& png, uint32_t key, TVellRgnData& data) {
  std::vector<gdi::Rect> runs;
  for (int y = 0; y < png.Height(); ++y) {
    int x = 0;
    while (x < png.Width()) {
      if (ColourAt(png, x, y) == key) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < png.Width() && ColourAt(png, x, y) != key) ++x;
      // Right and bottom are exclusive: pixels 3 to 5 of row 2 give {3, 2, 6, 3}.
      runs.push_back({x0, y, x, y + 1});
    }
  }
  if (runs.empty()) return;
  const std::vector<uint8_t> bytes = gdi::Region::FromRects(runs).ToData();
  data.SetSize(static_cast<int32_t>(bytes.size()));
  std::memcpy(data.Data(), bytes.data(), bytes.size());
}

}  // namespace vt::skin
