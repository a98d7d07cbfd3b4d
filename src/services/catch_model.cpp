/*
 * Keeps two pictures of the screen: an untouched copy, and the frame on which the dragged outline
 * and tint are drawn. Freeze fills both and has to come first, since MouseMove and MouseUp do
 * nothing useful without the copy. Each move repairs the frame from the copy and draws anew, and
 * dirty_ tells the window what to repaint. The PNG is made from the copy, so outline and tint stay
 * out of it.
 */
#include "services/catch_model.h"

#include <algorithm>
#include <cstring>

#include "base/stream.h"
#include "classlib/png_codec.h"
#include "raster/resamplers.h"

namespace vt::services {

using gdi::Rect;

namespace {

// The smaller and the larger of each pair, as a rectangle.
Rect Normalised(gdi::Point a, gdi::Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// One pixel is enough, because MouseMove stretches it over the rectangle; blend mode makes its
// alpha count.
CatchModel::CatchModel() {
  tint_.SetSize(1, 1);
  tint_.FillAll(kCatchTint);
  tint_.StoreDrawMode(raster::dmBlend);
}

void CatchModel::Freeze(const gdi::Surface& screen) {
  if (!screen_copy_) screen_copy_ = std::make_unique<raster::TBitmap32>();
  screen_copy_->SetSize(screen.Width(), screen.Height());
  screen_copy_->FillAll(0);
  const Rect all{0, 0, screen.Width(), screen.Height()};
  screen_copy_->CopyFromDevice(all, all, screen);
  frame_.Assign(screen_copy_.get());
  drawn_ = {};
  dirty_ = all;
}

void CatchModel::MouseDown(CatchButton button, int x, int y) {
  if (button == CatchButton::kRight) return;
  start_ = last_ = {x, y};
}

void CatchModel::Restore() {
  if (drawn_.IsEmpty()) return;
  // Source and target are the same place, so this is an unscaled copy.
  raster::TransferBlock(frame_, drawn_.left, drawn_.top, frame_.WholeRect(), *screen_copy_, drawn_,
                        raster::dmOpaque, nullptr);
  dirty_ = gdi::Union(dirty_, drawn_);
  drawn_ = {};
}

// Redraws only what changed: the frozen screen under the last outline, then the new outline
// and tint. The frame is never reallocated.
void CatchModel::MouseMove(int x, int y) {
  if (!screen_copy_) return;
  // Cleared before Restore, so that it gathers the old outline's area and then the new one's.
  dirty_ = {};
  Restore();
  const Rect r = Normalised(start_, {x, y});
  gdi::Canvas& canvas = frame_.CanvasOnDemand();
  canvas.pen().color = kCatchOutline;
  canvas.MoveTo(start_.x, start_.y);
  canvas.LineTo(x, start_.y);
  canvas.LineTo(x, y);
  canvas.LineTo(start_.x, y);
  canvas.LineTo(start_.x, start_.y);
  last_ = {x, y};
  // Right and bottom are exclusive: a drag from (10,10) to (20,15) tints columns 11 to 19 and rows
  // 11 to 14, inside the outline.
  const Rect inside{r.left + 1, r.top + 1, r.right, r.bottom};
  tint_.StretchInto(frame_, inside);
  // A window shows a bitmap's colour, never its alpha: keep the tinted pixels opaque.
  Rect shown;
  // The drag can leave the frame, and the loop writes through raw row pointers, so it needs the
  // clipped rectangle.
  if (raster::IntersectRect(shown, inside, frame_.WholeRect())) {
    for (int row = shown.top; row < shown.bottom; ++row) {
      raster::TColor32* p = frame_.PixelAddress(shown.left, row);
      for (int i = 0; i < shown.Width(); ++i) p[i] |= 0xFF000000u;
    }
  }
  raster::IntersectRect(drawn_, {r.left, r.top, r.right + 1, r.bottom + 1}, frame_.WholeRect());
  dirty_ = gdi::Union(dirty_, drawn_);
}

CatchResult CatchModel::MouseUp(CatchButton button, int x, int y) {
  if (button == CatchButton::kRight) return CatchResult::kCancelled;
  if (button != CatchButton::kLeft || !screen_copy_) return CatchResult::kNone;
  dirty_ = {};
  Restore();
  const int w = screen_copy_->Width(), h = screen_copy_->Height();
  // The upper limit is w, not w - 1, because it serves as an exclusive edge: on a screen 1920
  // wide, a release at 2500 picks up to column 1919.
  const Rect r = Normalised({std::clamp(start_.x, 0, w), std::clamp(start_.y, 0, h)},
                            {std::clamp(x, 0, w), std::clamp(y, 0, h)});
  // A click without a drag picks nothing and leaves the picker open.
  if (r.Width() == 0 || r.Height() == 0) return CatchResult::kNone;
  MakePng(r);
  return CatchResult::kPicked;
}

CatchResult CatchModel::KeyPressed(char16_t key) {
  return key == 27 ? CatchResult::kCancelled : CatchResult::kNone;
}

void CatchModel::MakePng(const Rect& r) {
  classlib::png_codec::Pixels pixels;
  pixels.width = r.Width();
  pixels.height = r.Height();
  pixels.bgra.resize(static_cast<size_t>(r.Width()) * r.Height() * 4);
  uint8_t* out = pixels.bgra.data();
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x, out += 4) {
      // Alpha is forced to 255; on a little-endian machine 0x00123456 is then stored as the bytes
      // 56 34 12 FF, the order the buffer wants.
      const raster::TColor32 c = screen_copy_->PixelAt(x, y) | 0xFF000000u;
      std::memcpy(out, &c, 4);
    }
  }
  base::MemoryStream stream;
  classlib::png_codec::Encode(stream, pixels, 8);
  png_ = std::string(stream.Bytes());
}

}  // namespace vt::services
