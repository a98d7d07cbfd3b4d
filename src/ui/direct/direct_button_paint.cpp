// How the direct button draws: state image, icon and caption.
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/text_sprite.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using S = TVellBtnStatus;

// Nothing is drawn until BuildStateImages has cut the strip. The status is worked out before the
// image is chosen, because CurrentImage, the icon offsets and the caption font all depend on it.
void TVellDirectButton::DrawControl(TCanvas& canvas) {
  if (!state_images_built_) return;
  UpdateStatus();
  if (TPngImage* image = CurrentImage()) canvas.Draw(FormRect().left, FormRect().top, *image);
  // A justified caption places the icon, so it goes first then.
  const bool graph_first = !right_justify_ && !center_justify_;
  if (graph_first) DrawGraph(canvas);
  DrawCaption();
  if (!graph_first) DrawGraph(canvas);
}

// Places the icon in form coordinates. Setting right to -1 marks that no icon rectangle is known,
// and DrawCaption tests for it. An icon from the image list leaves the mark in place, so the
// caption is then not moved beside it.
void TVellDirectButton::DrawGraph(TCanvas& canvas) {
  graph_rect_.right = -1;
  const TRect f = FormRect();
  if (imagelist_ && imgindex_ != -1 && imgindex_ <= imagelist_->Count() - 1) {
    const int x = f.left + graph_left_fix_ + 2;
    const int y = f.top + (Height() - imagelist_->Height()) / 2 + graph_top_fix_;
    imagelist_->Draw(canvas, x, y, imgindex_, true);
    return;
  }
  const int gw = graph_->Width(), gh = graph_->Height();
  if (gw == 0) return;
  const bool down = btn_status_ == S::bsDown;
  switch (layout_) {
    case TVellLayout::vlGlphyLeft: {
      int left = f.left + graph_left_fix_ + 2;
      if (right_justify_ || center_justify_) left = text_rect_.left - gw - 2;
      const int top =
          f.top + (Height() - gh) / 2 + graph_top_fix_ + (Pressed() && right_limite_ == 0 ? 1 : 0);
      graph_rect_ = {left, top, left + gw, top + gh};
      break;
    }
    case TVellLayout::vlGlphyTop: {
      const int left = f.left + (Width() - gw) / 2 + graph_left_fix_;
      const int top = f.top + graph_top_fix_ + 2 + (Pressed() ? 1 : 0);
      graph_rect_ = {left, top, left + gw, top + gh};
      break;
    }
    case TVellLayout::vlGlphyRight: {
      // With the form rectangle's left at 10, a width of 100, an icon 16 wide and no fix, right is
      // 108 and the icon starts at 92.
      const int right = f.left + Width() + graph_left_fix_ - 2;
      const int top = f.top + (Height() - gh) / 2 + graph_top_fix_ + (down ? 1 : 0);
      graph_rect_ = {right - gw, top, right, top + gh};
      break;
    }
    case TVellLayout::vlGlphyBottom: {
      const int left = f.left + (Width() - gw) / 2 + graph_left_fix_;
      const int bottom = f.top + Height() + graph_top_fix_ - 2 + (down ? 1 : 0);
      graph_rect_ = {left, bottom - gh, left + gw, bottom};
      break;
    }
  }
  canvas.Draw(graph_rect_.left, graph_rect_.top, *graph_);
}

// The caption's left edge in button coordinates.
int TVellDirectButton::CaptionLeft(int w) const {
  const int gw = graph_->Width();
  if (right_justify_) return Width() - w - 2;
  if (just_caption_left_) return caption_left_fix_;
  if (!center_justify_)
    return ((right_limite_ ? right_limite_ : Width()) - w) / 2 + caption_left_fix_;
  // Icon, gap of 2 and text are centred as one block: width 100, text 40 and icon 16 give 21 + 18
  // = 39, which leaves the icon room from 21.
  return (Width() - (w + gw + 2)) / 2 + gw + 2;
}

// Measures with the font of the status, fits the rectangle and keeps it in form coordinates for
// DrawGraph. An early return leaves the old text_rect_ and the hint untouched.
void TVellDirectButton::DrawCaption() {
  TVellDirectForm* form = DirectForm();
  if (!form || form->BackBitmap()->Width() == 0 || caption_.empty()) return;
  TBitmap* back = form->BackBitmap();
  const gdi::Font& font = StateFont(btn_status_)->Gdi();
  back->Canvas().font() = font;
  const gdi::Size extent = back->Canvas().TextExtent(caption_);
  int x = CaptionLeft(extent.cx);
  // The icon's edge is in form coordinates, so the button's left is taken off. A button at 10 with
  // an icon from 12 to 28 and no fix starts its text at 20.
  if (layout_ == TVellLayout::vlGlphyLeft && graph_rect_.right != -1 && !right_justify_ &&
      !center_justify_)
    x = graph_rect_.right - FormRect().left + caption_left_fix_ + 2;
  const int w = extent.cx + (center_justify_ ? 2 : 0);
  const TRect r = FitCaption(x, w, extent.cy, Width(), Height(), caption_top_fix_, truncated_);
  text_rect_ = r.Offset(FormRect().left, FormRect().top);
  const unsigned align = center_justify_ ? gdi::DT_CENTER : gdi::DT_LEFT;
  DrawTextSprite(back, back, text_rect_, caption_, font,
                 align | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS,
                 static_cast<uint8_t>(form->Alpha()));
  hint_.Follow(*this, truncated_, caption_);
}

}  // namespace vt::direct
