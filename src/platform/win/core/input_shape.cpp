// Where a top-level window takes the mouse, for the backend: a layered window's clicks pass
// through its fully transparent pixels (the shadow bands of a skinned window) to whatever lies
// beneath, other programs included. (WS_EX_TRANSPARENT, which lets every click through, reaches
// the backend with the styles.)
#include <optional>

#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win::core {
namespace {

// The runs of pixels with some alpha in one row.
void RowRuns(const gdi::Surface& img, int y, std::vector<std::pair<int, int>>& runs) {
  runs.clear();
  const uint32_t* row = img.Row(y);
  const int width = img.Width();
  for (int x = 0; x < width;) {
    while (x < width && (row[x] >> 24) == 0) ++x;
    int start = x;
    while (x < width && (row[x] >> 24) != 0) ++x;
    if (x > start) runs.emplace_back(start, x);
  }
}

// Rows with the same runs become one band of rectangles.
std::vector<RECT> AlphaShape(const gdi::Surface& img) {
  std::vector<RECT> out;
  std::vector<std::pair<int, int>> runs, band;
  int band_top = 0;
  auto flush = [&](int bottom) {
    for (auto [l, r] : band) out.push_back(RECT{l, band_top, r, bottom});
  };
  for (int y = 0; y < img.Height(); ++y) {
    RowRuns(img, y, runs);
    if (y > 0 && runs == band) continue;
    flush(y);
    band.swap(runs);
    band_top = y;
  }
  flush(img.Height());
  return out;
}

// Null: the window takes the mouse wherever its shape shows it.
std::optional<std::vector<RECT>> WantedShape(const Window& w) {
  if (!w.IsLayered()) return std::nullopt;
  if (!w.pushed && !w.attributes_set) return std::vector<RECT>{};
  if (!w.pushed || !w.pushed_per_pixel) return std::nullopt;
  std::vector<RECT> shape = AlphaShape(w.pushed_image);
  if (w.region) {
    gdi::Region cut = gdi::Region::FromRects(shape).Intersect(*w.region);
    shape = cut.Rects();
  }
  return shape;
}

}  // namespace

void UpdateInputShape(Window& w) {
  if (w.IsChild()) return;
  std::optional<std::vector<RECT>> shape = WantedShape(w);
  if (shape == w.input_shape) return;
  w.input_shape = shape;
  System::Get().backend().SetInputShape(w.handle, shape ? &*shape : nullptr);
}

}  // namespace vt::win::core
