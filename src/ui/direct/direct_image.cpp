/*
 * Draws one PNG, or one frame cut from a strip, and can blend a new frame in on a timer. A new
 * picture or count cuts the strip into frames_, fits the control's size and redraws through the
 * form; while the control loads, the cut waits for Loaded. A new index either redraws at once or
 * fills fade_bitmap_ and starts the timer, whose ticks raise level_ and redraw. DrawControl picks
 * its drawing path from that shared state.
 */
#include "ui/direct/direct_image.h"

#include <cmath>

#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

namespace {
constexpr unsigned kFadeInterval = 33;
// The step divides 255, so the rising level lands on exactly 255, the full new frame, before it
// passes the limit in FadeTick.
constexpr int kFadeStep = 5;
}  // namespace

void AlphaBlendBitmap(const TBitmap* bitmap, TCanvas& canvas, const TRect& rect, uint8_t alpha) {
  if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  // The constant alpha scales each pixel's own alpha: at 128 a half-transparent pixel adds about a
  // quarter of its colour.
  gdi::BlendFunction bf{gdi::kAcSrcOver, 0, alpha, gdi::kAcSrcAlpha};
  canvas.AlphaBlend(rect, bitmap->Surface(), {0, 0, bitmap->Width(), bitmap->Height()}, bf);
}

TRect AspectFit(int w, int h, const TRect& box) {
  const int bw = box.Width(), bh = box.Height();
  // The longer side fills the box, enlarged or shrunk: 200 x 100 in a box of 100 x 100 gets height
  // 50 and top 25.
  if (w > h) {
    const int fh = static_cast<int>(std::nearbyint(bw * (static_cast<double>(h) / w)));
    const int top = box.top + (bh - fh) / 2;
    return {box.left, top, box.right, top + fh};
  }
  if (h > w) {
    const int fw = static_cast<int>(std::nearbyint(bh * (static_cast<double>(w) / h)));
    const int left = box.left + (bw - fw) / 2;
    return {left, box.top, left + fw, box.bottom};
  }
  // Only equal sides get here. A picture of 40 x 40 in a box of 100 x 100 keeps its size, from 30
  // to 70; a larger one shrinks to the box.
  if (w < bw) {
    const int left = box.left + (bw - w) / 2, top = box.top + (bh - h) / 2;
    return {left, top, left + w, top + h};
  }
  return box;
}

TVellDirectImage::TVellDirectImage(TComponent* owner)
    : TVellDirectControl(owner), image_(std::make_unique<TPngImage>()) {
  SetStateRedraw(false);
  SetAutoSize(true);
  SetBounds(Left(), Top(), 100, 100);
}

TVellDirectImage::~TVellDirectImage() = default;

void TVellDirectImage::SetImage(const TPngImage* png) {
  if (!AssignOwnedPng(image_, png)) return;
  if (image_->Width() == 0) return;
  if (!Loading()) SplitFrames();
  FitSize();
  Redraw();
}

void TVellDirectImage::Setimgcount(int value) {
  if (value < 1 || value == imgcount_) return;
  imgcount_ = value;
  if (!Loading()) SplitFrames();
  FitSize();
  Redraw();
}

void TVellDirectImage::FitSize() {
  if (AutoSize() && image_->Width() > 0)
    SetBounds(Left(), Top(), image_->Width() / imgcount_, image_->Height());
}

void TVellDirectImage::Redraw() {
  if (Designing() || !DirectForm()) return;
  DirectForm()->DrawDirectControl(this);
}

void TVellDirectImage::Loaded() {
  TVellDirectControl::Loaded();
  if (Designing()) return;
  if (image_->Width() > 0 && !image_->HasAlpha()) image_->CreateAlpha();
  SplitFrames();
}

void TVellDirectImage::SplitFrames() {
  frames_.clear();
  // With a count of 1 frames_ stays empty, so DrawControl uses image_ and an index change can't
  // start a fade.
  if (imgcount_ == 1 || image_->Width() == 0) return;
  for (int i = 0; i < imgcount_; ++i)
    frames_.push_back(skin::GetPngFrame(image_.get(), imgcount_, i));
}

void TVellDirectImage::Setimgindex(int value) {
  if (value == imgindex_) return;
  imgindex_ = value;
  // Frame 0 and an index without a frame show at once; a fade still running ends.
  if (!fade_ || value <= 0 || value >= FrameCount() || !frames_[value]) {
    if (fade_timer_) fade_timer_->SetEnabled(false);
    fading_ = false;
    level_ = 255;
    Redraw();
    return;
  }
  StartFade();
}

// Needs an index above 0 that has a frame, which Setimgindex has checked. Nothing is redrawn here,
// so the first level shown is 10, at the first tick.
void TVellDirectImage::StartFade() {
  const TPngImage* frame = frames_[imgindex_].get();
  if (!fade_bitmap_) fade_bitmap_ = std::make_unique<TBitmap>();
  fade_bitmap_->SetSize(frame->Width(), frame->Height());
  skin::CopyPngToBitmap32(fade_bitmap_.get(), {0, 0, frame->Width(), frame->Height()},
                          const_cast<TPngImage*>(frame));
  if (!fade_timer_) {
    fade_timer_ = std::make_unique<classlib::TTimer>(nullptr);
    fade_timer_->SetEnabled(false);
    fade_timer_->SetInterval(kFadeInterval);
    fade_timer_->SetOnTimer([this](classlib::TObject*) { FadeTick(); });
  }
  fading_ = true;
  level_ = kFadeStep;
  fade_timer_->SetEnabled(true);
}

void TVellDirectImage::FadeTick() {
  level_ += kFadeStep;
  if (level_ < 256) {
    Redraw();
    return;
  }
  // The last redraw had the new frame in full; the level stays there for later repaints.
  fade_timer_->SetEnabled(false);
  fading_ = false;
  level_ = 255;
}

void TVellDirectImage::DrawControl(TCanvas& canvas) {
  if (image_->Width() == 0) return;
  const TRect r = FormRect();
  if (imgcount_ == 1)
    DrawSingle(canvas, r);
  else
    DrawFrame(canvas, r);
  if (OnAfterDrawPaint) OnAfterDrawPaint(this, canvas, r);
}

void TVellDirectImage::DrawSingle(TCanvas& canvas, const TRect& r) {
  if (Width() == Height())
    canvas.StretchDraw(AspectFit(image_->Width(), image_->Height(), r), *image_);
  else
    canvas.StretchDraw(r, *image_);
}

void TVellDirectImage::DrawFrame(TCanvas& canvas, const TRect& r) {
  if (imgindex_ < 0 || imgindex_ >= FrameCount() || !frames_[imgindex_]) return;
  if (!fading_) {
    canvas.StretchDraw(r, *frames_[imgindex_]);
    return;
  }
  // The blend starts from the neighbour below, not from the frame last shown: a jump from 0 to 3
  // fades out of 2.
  if (frames_[imgindex_ - 1]) canvas.StretchDraw(r, *frames_[imgindex_ - 1]);
  AlphaBlendBitmap(fade_bitmap_.get(), canvas, r, static_cast<uint8_t>(level_));
}

}  // namespace vt::direct
