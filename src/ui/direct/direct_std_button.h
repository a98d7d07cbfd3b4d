// TVellDirectStdButton: the dialog push button of the direct-drawn windows. A windowed direct
// control, it takes the focus (a click focuses it first), shows a focus look, and Enter clicks
// it. Five looks are cut from one strip (normal, over, down, disabled, focus); the centred
// caption takes the font of the state and, cut short, shows whole as the hint.
#pragma once

#include <array>
#include <memory>

#include "classlib/font.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/truncation_hint.h"
#include "ui/skin/padding.h"

namespace vt::direct {

class TVellDirectStdButton : public TVellDirectParentControl {
 public:
  // The states; 4 has no look of its own.
  static constexpr int kNormal = 0, kOver = 1, kDown = 2, kDisabled = 3, kFocus = 5;

  explicit TVellDirectStdButton(TComponent* owner);
  ~TVellDirectStdButton() override;
  std::string ClassName() const override { return "TVellDirectStdButton"; }

  TPngImage* ImgBtn() const { return img_btn_.get(); }
  void SetImgBtn(const TPngImage* png);
  bool AutoSizeFix() const { return auto_size_fix_; }
  void SetAutoSizeFix(bool value) { auto_size_fix_ = value; }
  int BtnStateCount() const { return btn_state_count_; }
  void SetBtnStateCount(int value) { btn_state_count_ = value; }
  skin::TVellPadding* BtnSplit() const { return btn_split_.get(); }
  const base::String& Caption() const { return caption_; }
  void SetCaption(const base::String& value);
  int CaptionTopFix() const { return caption_top_fix_; }
  void SetCaptionTopFix(int value) { caption_top_fix_ = value; }
  int CaptionLeftFix() const { return caption_left_fix_; }
  void SetCaptionLeftFix(int value) { caption_left_fix_ = value; }
  classlib::TFont* FontNormal() const { return fonts_[0].get(); }
  classlib::TFont* FontOver() const { return fonts_[1].get(); }
  classlib::TFont* FontDown() const { return fonts_[2].get(); }
  classlib::TFont* FontDisable() const { return fonts_[3].get(); }
  classlib::TFont* FontFocus() const { return fonts_[4].get(); }

  int State() const { return state_; }
  // Works the state out again: disabled, pressed, hot, focused, else normal.
  void UpdateState();
  // The image of a state; the focus state without a focus frame takes the normal one.
  TPngImage* StateImage(int state) const;
  bool StateImagesBuilt() const { return state_images_built_; }
  bool Truncated() const { return truncated_; }
  TRect TextRect() const { return text_rect_; }

  void BuildStateImages();
  void Redraw();

  void Loaded() override;
  void DrawControl(TCanvas& canvas) override;
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void WndProc(classlib::TMessage& message) override;

 protected:
  void KeyDown(uint16_t& key, classlib::TShiftState shift) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

 private:
  static int Slot(int state) { return state == kFocus ? 4 : state; }
  void DrawCaption();

  std::unique_ptr<TPngImage> img_btn_;
  int btn_state_count_ = 4;
  std::unique_ptr<skin::TVellPadding> btn_split_;
  base::String caption_;
  int state_ = kNormal;
  std::array<std::unique_ptr<classlib::TFont>, 5> fonts_;
  int caption_top_fix_ = 0, caption_left_fix_ = 0;
  bool auto_size_fix_ = true;
  std::array<std::unique_ptr<TPngImage>, 5> images_;
  bool truncated_ = false;
  bool state_images_built_ = false;
  TRect text_rect_{};
  TruncationHint hint_;
};

}  // namespace vt::direct
