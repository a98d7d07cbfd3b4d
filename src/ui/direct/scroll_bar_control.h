// The skinned scroll bar of the direct-drawn windows (TVellDirectScrollBar): a track
// background, two end buttons and a thumb stretched to its length with an optional grip, all
// cut from PNG strips, either its own or those of a shared TVellScrollBarRes. Owners that draw
// it themselves (the list box, the combo box's drop-down) set it OwnerDrawn, hear of every
// change through OnNeedRepaint and paint it with PaintTo.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "ui/direct/direct_control.h"
#include "ui/direct/scroll_bar_input.h"
#include "ui/direct/scroll_bar_res.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using TVellScrollEvent = std::function<void(classlib::TObject* Sender, int& ScrollPos)>;

// Ties three helpers together: the range holds the values, LayOutScrollBar turns them into
// rectangles, and the input object turns mouse events into changes. The host interface is
// inherited privately, so the input object can call back without these methods becoming part of
// the public face.
class TVellDirectScrollBar : public TVellDirectParentControl, private ScrollBarHost {
 public:
  explicit TVellDirectScrollBar(TComponent* owner);
  ~TVellDirectScrollBar() override;
  std::string ClassName() const override { return "TVellDirectScrollBar"; }

  // These getters return images the bar owns; the setters copy, so the caller keeps its own image.
  // The indexes are the ones ApplyScrollRes fills.
  TPngImage* ImgBack() const { return images_[0].get(); }
  TPngImage* ImgSlider() const { return images_[1].get(); }
  TPngImage* ImgBtnLT() const { return images_[2].get(); }
  TPngImage* ImgBtnRB() const { return images_[3].get(); }
  TPngImage* ImgCenter() const { return images_[4].get(); }
  void SetImgBack(const TPngImage* png) { AssignImage(0, png); }
  void SetImgSlider(const TPngImage* png) { AssignImage(1, png); }
  void SetImgBtnLT(const TPngImage* png) { AssignImage(2, png); }
  void SetImgBtnRB(const TPngImage* png) { AssignImage(3, png); }
  void SetImgCenter(const TPngImage* png) { AssignImage(4, png); }
  // Margins kept unstretched at the thumb's ends, used for the track as well when BackUseThree is
  // on.
  skin::TVellPadding* SliderSplit() const { return slider_split_.get(); }

  // The number of frames in each strip, needed when the strip is cut. Changing one later has no
  // effect on frames already cut.
  int SliderStateCount = 4;
  int BtnStateCount = 4;
  int BackStateCount = 2;
  int CenterStateCount = 4;
  int BtnoffSet = 0;

  TVellScrollBarRes* ScrollRes() const { return scroll_res_; }
  void SetScrollRes(TVellScrollBarRes* res);

  int Min() const { return range_.Min(); }
  int Max() const { return range_.Max(); }
  int PageSize() const { return range_.PageSize(); }
  int Position() const { return range_.Position(); }
  int SmallChange() const { return range_.SmallChange(); }
  int LargeChange() const { return range_.LargeChange(); }
  // These four ask for a repaint when the value really changed, but do not call OnScroll, which is
  // kept for the user's own scrolling.
  void SetMin(int value) { Announce(range_.SetMin(value)); }
  void SetMax(int value) { Announce(range_.SetMax(value)); }
  void SetPageSize(int value) { Announce(range_.SetPageSize(value)); }
  void SetPosition(int value) { Announce(range_.SetPosition(value)); }
  // The step sizes do not show in the picture, so no repaint follows.
  void SetSmallChange(int value) { range_.SetSmallChange(value); }
  void SetLargeChange(int value) { range_.SetLargeChange(value); }
  TVellScrollkind kind() const { return kind_; }
  void Setkind(TVellScrollkind value);
  bool ShowButton() const { return show_button_; }
  void SetShowButton(bool value);
  bool JoinButton() const { return join_button_; }
  void SetJoinButton(bool value);
  // Takes effect only with a BackStateCount of 1.
  bool BackUseThree = false;

  TVellScrollEvent OnScroll;
  // When set, it is called instead of drawing through the form.
  classlib::TNotifyEvent OnNeedRepaint;

  const ScrollRange& Values() const { return range_; }
  // True once the frames are cut and both buttons have one, or no buttons are shown.
  bool Ready() const { return ready_; }
  const ScrollBarInput& Input() const { return input_; }
  ScrollGeometry Geometry() const override;

  void Loaded() override;
  void DrawControl(TCanvas& canvas) override;
  // The bar's looks come from its own input state, so a state change simply draws the whole bar.
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  // The whole bar onto `canvas` at (Left, Top): for owners of an OwnerDrawn bar.
  void PaintTo(TCanvas& canvas);
  void WndProc(classlib::TMessage& message) override;

 protected:
  void Notification(TComponent* component, classlib::TOperation operation) override;
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  bool DoMouseWheel(classlib::TShiftState shift, int delta, classlib::TPoint mouse_pos) override;

 private:
  // ScrollBarHost.
  TVellScrollkind Kind() const override { return kind_; }
  ScrollRange& Range() override { return range_; }
  void Scroll(int& position) override;
  void Changed() override;

  // Takes the range setters' answer, so setting an equal value costs no repaint.
  void Announce(bool changed) {
    if (changed) Changed();
  }
  void AssignImage(int index, const TPngImage* png);
  void ApplyScrollRes();
  void CutFrames();
  void CutBackground();
  void PrepareThumb(const ScrollGeometry& g);
  void DrawAt(TCanvas& canvas, int x, int y);
  void DrawParts(const ScrollGeometry& g);

  // Back, slider, left or top button, right or bottom button, grip; never null after construction.
  std::array<std::unique_ptr<TPngImage>, 5> images_;
  std::unique_ptr<skin::TVellPadding> slider_split_;
  // Not owned; cleared by Notification when the resource is destroyed.
  TVellScrollBarRes* scroll_res_ = nullptr;
  ScrollRange range_;
  TVellScrollkind kind_ = TVellScrollkind::skVer;
  bool show_button_ = true;
  bool join_button_ = false;
  bool ready_ = false;
  bool back_ready_ = false;
  // Set anew by PrepareThumb at each paint, while back_ready_ changes when the background is cut.
  bool thumb_ready_ = false;
  // Indexed idle, hot, pressed, disabled; a null entry falls back to idle.
  std::array<skin::PngPtr, 4> lt_frames_, rb_frames_, thumb_frames_, grip_frames_;
  // Idle and disabled.
  std::array<skin::PngPtr, 2> back_frames_;
  // Holds a reference to this bar, and its repeat timer calls into it. Being declared after the
  // range and the frames, it is destroyed before them.
  ScrollBarInput input_{*this};
  TBitmap paint_bitmap_;
};

}  // namespace vt::direct
