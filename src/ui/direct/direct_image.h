// TVellDirectImage shows one PNG, fitted to a square control with its aspect kept, or one frame
// of a horizontal strip of imgcount frames. With Fade on, a new frame index cross-fades from
// the frame before it on a 33 ms timer: 50 redraws, the last with the new frame in full.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "classlib/timer.h"
#include "ui/direct/direct_control.h"

namespace vt::direct {

using TVellImagePaintEvent = std::function<void(classlib::TObject*, TCanvas&, const TRect&)>;

class TVellDirectImage : public TVellDirectControl {
 public:
  explicit TVellDirectImage(TComponent* owner);
  ~TVellDirectImage() override;
  std::string ClassName() const override { return "TVellDirectImage"; }

  TPngImage* Image() const { return image_.get(); }
  void SetImage(const TPngImage* png);
  int imgcount() const { return imgcount_; }
  // Counts below 1 are refused.
  void Setimgcount(int value);
  int imgindex() const { return imgindex_; }
  void Setimgindex(int value);
  bool Fade() const { return fade_; }
  void SetFade(bool value) { fade_ = value; }
  bool Fading() const { return fading_; }
  // The cross-fade's alpha level: 255 once a fade has ended.
  int FadeLevel() const { return level_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }

  void Redraw();
  void Loaded() override;
  void DrawControl(TCanvas& canvas) override;

  TVellImagePaintEvent OnAfterDrawPaint;

 private:
  void SplitFrames();
  void FitSize();
  void DrawSingle(TCanvas& canvas, const TRect& r);
  void DrawFrame(TCanvas& canvas, const TRect& r);
  void StartFade();
  void FadeTick();

  std::unique_ptr<TPngImage> image_;
  int imgcount_ = 1;
  int imgindex_ = 0;
  std::vector<std::unique_ptr<TPngImage>> frames_;
  bool fade_ = false;
  bool fading_ = false;
  int level_ = 255;
  std::unique_ptr<TBitmap> fade_bitmap_;
  std::unique_ptr<classlib::TTimer> fade_timer_;
};

// The whole bitmap stretched onto `rect` at a constant alpha, over its per-pixel alpha.
void AlphaBlendBitmap(const TBitmap* bitmap, TCanvas& canvas, const TRect& rect, uint8_t alpha);
// Where a picture of width x height is drawn in a square box, its aspect kept.
TRect AspectFit(int width, int height, const TRect& box);

}  // namespace vt::direct
