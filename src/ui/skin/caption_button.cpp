/*
 * Cuts a three-frame strip and draws the frame chosen by two flags that the mouse handlers set.
 * Frames change only in CutFrames, so a new picture shows after that call.
 */
#include "ui/skin/caption_button.h"

namespace vt::skin {

using namespace classlib;

TVellCaptionBtn::TVellCaptionBtn(TComponent* owner)
    : TVellGraphicControl(owner), img_btn_(std::make_unique<TPngImage>()) {
  SetTransparent(true);
}

void TVellCaptionBtn::SetImgBtn(const TPngImage* png) {
  if (png != img_btn_.get()) img_btn_->Assign(png);
}

void TVellCaptionBtn::CutFrames() {
  // Old frames go first, so an empty strip leaves none behind; the button then keeps its size.
  for (auto& frame : frames_) frame.reset();
  if (img_btn_->Empty()) return;
  for (int i = 0; i < 3; ++i) frames_[i] = GetPngFrame(img_btn_.get(), 3, i);
  if (frames_[0]) SetBounds(Left(), Top(), frames_[0]->Width(), frames_[0]->Height());
}

void TVellCaptionBtn::Loaded() {
  TVellGraphicControl::Loaded();
  // The base class finishes loading before the strip is cut.
  CutFrames();
}

void TVellCaptionBtn::Paint() {
  TCanvas& canvas = GetBufferCanvas();
  if (Designing()) {
    canvas.FillRect(ClientRect(), 255);
    canvas.TextOut(0, 0, u"VellCheckBox");
  } else {
    PrepareBackBuffer();
    // Pressed wins over hot, so a button held while the mouse leaves still shows as pressed.
    const TPngImage* frame = frames_[down_ ? 2 : hot_ ? 1 : 0].get();
    if (frame) canvas.StretchDraw(ClientRect(), *frame);
  }
  TVellGraphicControl::Paint();
}

void TVellCaptionBtn::SetFlag(bool& flag, bool value) {
  // Mouse moves arrive in streams; only a real change repaints.
  if (flag == value) return;
  flag = value;
  RepaintControl();
}

void TVellCaptionBtn::MouseMove(TShiftState shift, int x, int y) {
  SetFlag(hot_, true);
  TVellGraphicControl::MouseMove(shift, x, y);
}

void TVellCaptionBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A press counts only after a move has made the button hot.
  if (hot_) SetFlag(down_, true);
  TVellGraphicControl::MouseDown(button, shift, x, y);
}

void TVellCaptionBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  SetFlag(down_, false);
  TVellGraphicControl::MouseUp(button, shift, x, y);
}

void TVellCaptionBtn::WndProc(TMessage& m) {
  TVellGraphicControl::WndProc(m);
  if (m.Msg == CM_MOUSELEAVE) SetFlag(hot_, false);
}

}  // namespace vt::skin
