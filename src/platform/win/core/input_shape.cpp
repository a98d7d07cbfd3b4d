// Where a top-level window takes the mouse, for the backend: a layered window's clicks pass
// through its fully transparent pixels (the shadow bands of a skinned window) to whatever lies
// beneath, other programs included; on a screen that cannot blend, the backend shows and takes
// the mouse only where the pixels are at least half opaque. (WS_EX_TRANSPARENT, which lets every
// click through, reaches the backend with the styles.)
#include <optional>
#include <utility>

#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win::core {
namespace {

using Runs = std::vector<std::pair<int, int>>;

// The runs of pixels of one row with some alpha (`shown`) and with at least half (`solid`), in
// one pass over the row.
void RowRuns(const gdi::Surface& img, int y, Runs& shown, Runs& solid) {
  shown.clear();
  solid.clear();
  const uint32_t* row = img.Row(y);
  const int width = img.Width();
  int shown_start = -1, solid_start = -1;
  for (int x = 0; x <= width; ++x) {
    const uint32_t a = x < width ? row[x] >> 24 : 0;
    if ((a != 0) != (shown_start >= 0)) {
      if (a != 0)
        shown_start = x;
      else
        shown.emplace_back(std::exchange(shown_start, -1), x);
    }
    if ((a >= 128) != (solid_start >= 0)) {
      if (a >= 128)
        solid_start = x;
      else
        solid.emplace_back(std::exchange(solid_start, -1), x);
    }
  }
}

// Rows with the same runs become one band of rectangles.
class Bands {
 public:
  void Row(int y, Runs& runs) {
    if (y > 0 && runs == band_) return;
    Flush(y);
    band_.swap(runs);
    top_ = y;
  }
  std::vector<RECT> Finish(int height) {
    Flush(height);
    return std::move(out_);
  }

 private:
  void Flush(int bottom) {
    for (auto [l, r] : band_) out_.push_back(RECT{l, top_, r, bottom});
  }
  std::vector<RECT> out_;
  Runs band_;
  int top_ = 0;
};

AlphaShapes ShapesOf(const gdi::Surface& img) {
  Bands shown, solid;
  Runs shown_runs, solid_runs;
  for (int y = 0; y < img.Height(); ++y) {
    RowRuns(img, y, shown_runs, solid_runs);
    shown.Row(y, shown_runs);
    solid.Row(y, solid_runs);
  }
  return AlphaShapes{shown.Finish(img.Height()), solid.Finish(img.Height())};
}

std::vector<RECT> CutToRegion(const std::vector<RECT>& shape,
                              const std::optional<gdi::Region>& rgn) {
  if (!rgn) return shape;
  return gdi::Region::FromRects(shape).Intersect(*rgn).Rects();
}

// Null: the window takes the mouse wherever its shape shows it.
std::optional<AlphaShapes> WantedShapes(Window& w) {
  if (!w.IsLayered()) return std::nullopt;
  if (!w.pushed && !w.attributes_set) return AlphaShapes{};
  if (!w.pushed || !w.pushed_per_pixel) return std::nullopt;
  if (!w.pushed_shapes) w.pushed_shapes = ShapesOf(w.pushed_image);
  return AlphaShapes{CutToRegion(w.pushed_shapes->shown, w.region),
                     CutToRegion(w.pushed_shapes->solid, w.region)};
}

}  // namespace

bool SameAlpha(const gdi::Surface& a, const gdi::Surface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const uint32_t* pa = a.Data();
  const uint32_t* pb = b.Data();
  const size_t n = static_cast<size_t>(a.Width()) * a.Height();
  uint32_t differ = 0;
  for (size_t i = 0; i < n; ++i) differ |= pa[i] ^ pb[i];
  return (differ >> 24) == 0;
}

void UpdateInputShape(Window& w) {
  if (w.IsChild()) return;
  std::optional<AlphaShapes> shapes = WantedShapes(w);
  std::optional<std::vector<RECT>> shown, solid;
  if (shapes) {
    shown = std::move(shapes->shown);
    solid = std::move(shapes->solid);
  }
  if (shown == w.input_shape && solid == w.solid_shape) return;
  w.input_shape = std::move(shown);
  w.solid_shape = std::move(solid);
  System::Get().backend().SetInputShape(w.handle, w.input_shape ? &*w.input_shape : nullptr,
                                        w.solid_shape ? &*w.solid_shape : nullptr);
}

}  // namespace vt::win::core
