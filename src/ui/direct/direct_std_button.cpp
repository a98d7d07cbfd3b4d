/*
 * Shows a push button from frames cut out of one strip. Loaded cuts them once and sets
 * state_images_built_; before that the setters only store values, as Redraw does nothing.
 * DrawControl must work the state out first, since the frame and the caption font are chosen by
 * it, and must draw the caption before the hint, which reads the truncated_ that DrawCaption
 * leaves.
 */
#include "ui/direct/direct_std_button.h"

#include "classlib/messages.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/state_strip.h"
#include "ui/direct/text_sprite.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

TVellDirectStdButton::TVellDirectStdButton(TComponent* owner)
    : TVellDirectParentControl(owner),
      img_btn_(std::make_unique<TPngImage>()),
      btn_split_(std::make_unique<skin::TVellPadding>()) {
  using classlib::TControlStyleItem;
  SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                   TControlStyleItem::csDoubleClicks});
  for (auto& font : fonts_) font = std::make_unique<classlib::TFont>();
  SetTabStop(true);
  SetBounds(Left(), Top(), 100, 25);
  SetParentFont(false);
}

TVellDirectStdButton::~TVellDirectStdButton() = default;

void TVellDirectStdButton::SetImgBtn(const TPngImage* png) {
  if (!AssignOwnedPng(img_btn_, png)) return;
  // A strip given after loading is cut at once, so the button never goes without its looks.
  if (state_images_built_) {
    BuildStateImages();
    Redraw();
  }
}

void TVellDirectStdButton::SetCaption(const base::String& value) {
  if (value == caption_) return;
  caption_ = value;
  Redraw();
}

void TVellDirectStdButton::Redraw() {
  if (!state_images_built_ || Designing() || !DirectForm()) return;
  DirectForm()->DrawParentControl(this);
}

void TVellDirectStdButton::Loaded() {
  TVellDirectParentControl::Loaded();
  // A second Loaded call must not cut again, since cutting may also resize the button.
  if (Designing() || state_images_built_) return;
  BuildStateImages();
  state_images_built_ = true;
}

void TVellDirectStdButton::BuildStateImages() {
  // The old frames go first, so an empty strip or a count of zero leaves no stale looks behind.
  for (auto& image : images_) image.reset();
  if (img_btn_->Width() == 0 || btn_state_count_ <= 0) return;
  const TSlicing slicing = SlicingOf(*btn_split_);
  // The strip is divided by the full count, but only five slots exist. With the default count of
  // 4, slot 4 stays empty and StateImage falls back to the normal look for the focus.
  for (int i = 0; i < btn_state_count_ && i < 5; ++i) {
    auto frame = skin::GetPngFrame(img_btn_.get(), btn_state_count_, i);
    // The first frame must set the size before SliceToButton reads Width() and Height() for this
    // and the later frames.
    if (i == 0 && frame && slicing == TSlicing::kNone)
      SetBounds(Left(), Top(), frame->Width(), frame->Height());
    images_[static_cast<size_t>(i)] = SliceToButton(frame.get(), *btn_split_, Width(), Height());
  }
  const TPngImage* normal = images_[0].get();
  if (!normal) return;
  if (auto_size_fix_)
    SetBounds(Left(), Top(), normal->Width(), normal->Height());
  else if (slicing == TSlicing::kThree)
    SetBounds(Left(), Top(), Width(), normal->Height());
}

TPngImage* TVellDirectStdButton::StateImage(int state) const {
  // 4 is the slot of the focus look, not a state: kFocus is 5 and Slot turns it into 4.
  if (state < 0 || state > kFocus || state == 4) return nullptr;
  TPngImage* image = images_[static_cast<size_t>(Slot(state))].get();
  return !image && state == kFocus ? images_[0].get() : image;
}

void TVellDirectStdButton::UpdateState() {
  // The first match wins, so a focused button under the mouse shows the over look.
  state_ = !Enabled()  ? kDisabled
           : Pressed() ? kDown
           : Hot()     ? kOver
           : Focused() ? kFocus
                       : kNormal;
}

void TVellDirectStdButton::DrawControl(TCanvas& canvas) {
  UpdateState();
  if (TPngImage* image = StateImage(state_)) canvas.Draw(FormRect().left, FormRect().top, *image);
  DrawCaption();
  hint_.Follow(*this, truncated_, caption_);
}

void TVellDirectStdButton::DrawCaption() {
  TVellDirectForm* form = DirectForm();
  truncated_ = false;
  if (!form || form->BackBitmap()->Width() == 0 || caption_.empty()) return;
  TBitmap* back = form->BackBitmap();
  const gdi::Font& font = fonts_[static_cast<size_t>(Slot(state_))]->Gdi();
  // The font must be set before the caption is measured, as its width depends on it.
  back->Canvas().font() = font;
  const gdi::Size extent = back->Canvas().TextExtent(caption_);
  // A 60 pixel caption in a button 100 wide starts at 20; one of 140 gives -20, which FitCaption
  // receives as it is.
  const int x = (Width() - extent.cx) / 2 + caption_left_fix_;
  const TRect r =
      FitCaption(x, extent.cx, extent.cy, Width(), Height(), caption_top_fix_, truncated_);
  text_rect_ = r.Offset(FormRect().left, FormRect().top);
  DrawTextSprite(back, back, text_rect_, caption_, font,
                 gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS,
                 static_cast<uint8_t>(form->Alpha()));
}

void TVellDirectStdButton::WndProc(classlib::TMessage& message) {
  TVellDirectParentControl::WndProc(message);
  if ((message.Msg == classlib::CM_ENTER || message.Msg == classlib::CM_EXIT) && TabStop())
    Redraw();
}

void TVellDirectStdButton::KeyDown(uint16_t& key, classlib::TShiftState shift) {
  TVellDirectParentControl::KeyDown(key, shift);
  // The key is passed by reference and read after the inherited call, so a handler that zeroes it
  // there stops the click.
  if (key == 13 && Onclick) Onclick(this);
}

void TVellDirectStdButton::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift,
                                     int x, int y) {
  if (TabStop() && !Focused()) SetFocus();
  TVellDirectParentControl::MouseDown(button, shift, x, y);
}

}  // namespace vt::direct
