/*
 * Draws lines, rectangles, fills and blits on a surface through the current drawing state. A
 * drawing call adds the viewport origin to its logical coordinates, then passes device rectangles
 * to ForEachVisible, which cuts them to the clip region and the surface before pixels are written.
 * Pen, brush, font, origin, pen position and clip live together in one state value, so saving and
 * restoring copy it whole. A ChangeScope at the top of a drawing call reports the change when the
 * call returns.
 */
#include "platform/gdi/canvas.h"

#include <cstdint>
#include <cstdlib>

#include "platform/gdi/system.h"

namespace vt::gdi {
namespace {

uint32_t Paint(ColorRef color) {
  return OpaquePixel(ResolveColor(color));
}

int KindOf(const Region& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.IsSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

Canvas::Canvas(Surface& surface) : surface_(surface) {}

TextEngine& Canvas::text_engine() {
  // Fetched on first use, so canvases that never draw text never start the Pango engine.
  if (!engine_) engine_ = DefaultTextEngine();
  // The pointer is kept for later calls, and an engine set beforehand with SetTextEngine is used
  // instead of the default.
  return *engine_;
}

Point Canvas::SetViewportOrg(int x, int y) {
  Point old = state_.origin;
  state_.origin = {x, y};
  return old;
}

Point Canvas::OffsetViewportOrg(int dx, int dy) {
  return SetViewportOrg(state_.origin.x + dx, state_.origin.y + dy);
}

int Canvas::ClipKind() const {
  // Without a clip region the whole surface is drawable, which is a single rectangle.
  return state_.clip ? KindOf(*state_.clip) : SIMPLEREGION;
}

int Canvas::IntersectClipRect(const Rect& r) {
  // The rectangle is turned into surface pixels here, so moving the viewport origin later does not
  // move the clip.
  Region cut(ToDevice(r));
  state_.clip = state_.clip ? state_.clip->Intersect(cut) : cut;
  return ClipKind();
}

int Canvas::ExcludeClipRect(const Rect& r) {
  // Subtracting needs a region to start from, so an unclipped canvas starts from its whole
  // surface.
  Region base = state_.clip ? *state_.clip : Region(SurfaceRect());
  state_.clip = base.Subtract(Region(ToDevice(r)));
  return ClipKind();
}

int Canvas::SelectClipRegion(const Region* region) {
  if (region) {
    state_.clip = *region;
  } else {
    state_.clip.reset();
  }
  return ClipKind();
}

Rect Canvas::ClipBox() const {
  Rect box = state_.clip ? Intersect(state_.clip->Bounds(), SurfaceRect()) : SurfaceRect();
  return box.Offset(-state_.origin.x, -state_.origin.y);
}

bool Canvas::PtVisible(Point p) const {
  const Point d{p.x + state_.origin.x, p.y + state_.origin.y};
  return SurfaceRect().Contains(d) && (!state_.clip || state_.clip->Contains(d));
}

int Canvas::SaveDC() {
  // The text engine and the change handler are not part of the state, so a later RestoreDC leaves
  // them as they are.
  saved_.push_back(state_);
  return static_cast<int>(saved_.size());
}

bool Canvas::RestoreDC(int level) {
  const int depth = static_cast<int>(saved_.size());
  // With three saves, -1 means save 3 and -3 means save 1. Level 0 names no save and is refused
  // below.
  const int target = level < 0 ? depth + level + 1 : level;
  if (level == 0 || target < 1 || target > depth) return false;
  state_ = saved_[target - 1];
  // The restored save goes too, along with those made after it: RestoreDC(2) at depth 3 leaves
  // depth 1.
  saved_.resize(target - 1);
  return true;
}

void Canvas::FillDevice(const Rect& device, uint32_t pixel) {
  ForEachVisible(device, [&](const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(surface_.Row(y) + r.left, surface_.Row(y) + r.right, pixel);
  });
}

void Canvas::PlotDevice(int x, int y, uint32_t pixel) {
  // PtVisible takes logical coordinates, so the origin is taken off again before asking.
  if (PtVisible({x - state_.origin.x, y - state_.origin.y})) surface_.SetPixel(x, y, pixel);
}

void Canvas::LineTo(int x, int y) {
  const ChangeScope change(*this);
  const Point from = state_.pen_pos;
  // The position moves before any early return, so a line that draws nothing still sets the start
  // of the next one.
  state_.pen_pos = {x, y};
  if (state_.pen.style == PenStyle::kClear || state_.pen.width < 0) return;
  const uint32_t pixel = Paint(state_.pen.color);
  const int w = std::max(1, state_.pen.width);
  // A width of 3 covers px - 1 to px + 1. An even width has its extra pixel to the right and
  // below: 4 covers px - 1 to px + 2.
  const int half = (w - 1) / 2;
  int px = from.x + state_.origin.x, py = from.y + state_.origin.y;
  const int ex = x + state_.origin.x, ey = y + state_.origin.y;
  // A line wholly off the surface costs nothing, however long.
  const Rect span{std::min(px, ex) - w, std::min(py, ey) - w, std::max(px, ex) + w + 1,
                  std::max(py, ey) + w + 1};
  if (Intersect(span, SurfaceRect()).IsEmpty()) return;
  const int64_t dx = std::abs(int64_t{ex} - px), dy = -std::abs(int64_t{ey} - py);
  const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
  // Bresenham's error term, with dy held negative. From (0,0) to (4,2), err starts at 2 and the
  // loop draws (0,0), (1,1), (2,1) and (3,2), then stops on reaching the end point. A line of no
  // length draws nothing.
  int64_t err = dx + dy;
  while (px != ex || py != ey) {
    if (w == 1) {
      PlotDevice(px, py, pixel);
    } else {
      FillDevice({px - half, py - half, px - half + w, py - half + w}, pixel);
    }
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      px += sx;
    }
    if (e2 <= dx) {
      err += dx;
      py += sy;
    }
  }
}

void Canvas::Rectangle(const Rect& r) {
  const ChangeScope change(*this);
  const Rect d = ToDevice(r);
  if (state_.pen.style == PenStyle::kClear) {
    if (state_.brush.style == BrushStyle::kSolid) {
      FillDevice({d.left, d.top, d.right - 1, d.bottom - 1}, Paint(state_.brush.color));
    }
    return;
  }
  const int w = std::max(1, state_.pen.width);
  if (state_.brush.style == BrushStyle::kSolid) {
    // The interior is inset by the pen width on each side: a 10 x 10 rectangle with a pen of 2
    // fills 6 x 6.
    FillDevice(d.Inflate(-w, -w), Paint(state_.brush.color));
  }
  const uint32_t pen = Paint(state_.pen.color);
  if (d.IsEmpty()) return;
  // Each edge is clamped to the opposite side, so a pen wider than the rectangle fills it and does
  // not spill out.
  FillDevice({d.left, d.top, d.right, std::min(d.top + w, d.bottom)}, pen);
  FillDevice({d.left, std::max(d.bottom - w, d.top), d.right, d.bottom}, pen);
  FillDevice({d.left, d.top, std::min(d.left + w, d.right), d.bottom}, pen);
  FillDevice({std::max(d.right - w, d.left), d.top, d.right, d.bottom}, pen);
}

void Canvas::FillRect(const Rect& r) {
  // A clear brush returns before the other overload is entered, so the change handler is not
  // called.
  if (state_.brush.style == BrushStyle::kSolid) FillRect(r, state_.brush.color);
}

void Canvas::FillRect(const Rect& r, ColorRef color) {
  const ChangeScope change(*this);
  FillDevice(ToDevice(r), Paint(color));
}

void Canvas::FrameRect(const Rect& r) {
  const ChangeScope change(*this);
  const Rect d = ToDevice(r);
  if (d.IsEmpty()) return;
  // The brush gives its colour here whatever its style.
  const uint32_t pixel = Paint(state_.brush.color);
  FillDevice({d.left, d.top, d.right, d.top + 1}, pixel);
  FillDevice({d.left, d.bottom - 1, d.right, d.bottom}, pixel);
  FillDevice({d.left, d.top, d.left + 1, d.bottom}, pixel);
  FillDevice({d.right - 1, d.top, d.right, d.bottom}, pixel);
}

void Canvas::SetPixel(int x, int y, ColorRef color) {
  const ChangeScope change(*this);
  PlotDevice(x + state_.origin.x, y + state_.origin.y, Paint(color));
}

ColorRef Canvas::GetPixel(int x, int y) const {
  if (!PtVisible({x, y})) return kInvalidColor;
  return PixelColor(surface_.Pixel(x + state_.origin.x, y + state_.origin.y));
}

void Canvas::BitBlt(int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  const ChangeScope change(*this);
  const Rect d = ToDevice({x, y, x + w, y + h});
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&src == &surface_) from = &copy.emplace(src);  // each clip piece must read the old pixels
  ForEachVisible(
      d, [&](const Rect& clip) { CopyBlock(surface_, d.left, d.top, w, h, *from, sx, sy, clip); });
}

bool Canvas::StretchBlt(const Rect& dst, const Surface& src, const Rect& src_rect) {
  const ChangeScope change(*this);
  const Rect d = ToDevice(dst);
  if (d.IsEmpty() || src_rect.IsEmpty()) return false;
  std::optional<Surface> copy;
  const Surface* from = &src;
  if (&src == &surface_) from = &copy.emplace(src);
  // Each piece gets the whole destination rectangle and differs just in its clip, so the scaling
  // is the same across pieces and no seams appear between them.
  ForEachVisible(d, [&](const Rect& clip) { StretchBlock(surface_, d, *from, src_rect, clip); });
  return true;
}

bool Canvas::AlphaBlend(const Rect& dst, const Surface& src, const Rect& src_rect,
                        BlendFunction bf) {
  const ChangeScope change(*this);
  const Rect d = ToDevice(dst);
  // Checked once before any piece is drawn, so a refused blend leaves the surface untouched. A
  // valid blend that is clipped away entirely still returns true.
  if (!CanBlend(d, src, src_rect, bf)) return false;
  std::optional<Surface> copy;
  const Surface* from = &src;
  // Pieces drawn earlier would otherwise change the pixels that later ones read and blend.
  if (&src == &surface_) from = &copy.emplace(src);
  ForEachVisible(d, [&](const Rect& clip) { BlendBlock(surface_, d, *from, src_rect, bf, clip); });
  return true;
}

}  // namespace vt::gdi
