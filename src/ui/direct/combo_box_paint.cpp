// The combo box's drawing: the box frame of its state, the two buttons, the icon and the
// text (or the embedded edit), all at the box's place on the direct form's back bitmap.
#include "ui/direct/combo_box.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/text_sprite.h"

namespace vt::direct {

// The frame of a button strip: disabled, pressed, hot or idle; idle for a missing frame.
int TVellDirectCombobox::StateFrame(bool down, bool hot) const {
  return !Enabled() ? 3 : down ? 2 : hot ? 1 : 0;
}

static void DrawFrame(TCanvas& canvas, const std::array<skin::PngPtr, 4>& frames, int state, int x,
                      int y) {
  const TPngImage* frame = frames[static_cast<size_t>(state)].get();
  if (!frame) frame = frames[0].get();
  if (frame) canvas.Draw(x, y, *frame);
}

void TVellDirectCombobox::DrawControl(TCanvas& canvas) {
  TVellDirectForm* form = DirectForm();
  if (!form || form->BackBitmap()->Width() == 0) return;
  const TRect r = FormRect();
  const bool edit_focused = edit_ && edit_->Visible() && edit_->Focused();
  box_state_ = -1;
  if (box_frames_[0]) {
    box_state_ = !Enabled() ? 3 : Focused() || edit_focused || Pressed() ? 2 : Hot() ? 1 : 0;
    if (!box_frames_[static_cast<size_t>(box_state_)]) box_state_ = 0;
    DrawFrame(canvas, box_frames_, box_state_, r.left, r.top);
  }
  if (extra_frames_[0] && extra_btn_rect_ != kNoRect)
    DrawFrame(canvas, extra_frames_, StateFrame(extra_down_, extra_hot_),
              r.left + extra_btn_rect_.left, r.top + extra_btn_rect_.top);
  if (btn_frames_[0])
    DrawFrame(canvas, btn_frames_, StateFrame(btn_down_, btn_hot_), r.left + btn_rect_.left,
              r.top + btn_rect_.top);
  int x = btn_offset_ + 6;
  if (extra_btn_ && extra_btn_left_ && extra_btn_rect_ != kNoRect) x = extra_btn_rect_.right + 2;
  drawn_icon_ = -1;
  if (image_list_) {
    const int index = img_index_ != -1 ? img_index_
                      : list_.Selected ? list_.Selected->ImageIndex
                                       : -1;
    if (index >= 0 && index < image_list_->Count()) {
      image_list_->Draw(canvas, r.left + x, r.top + (Height() - image_list_->Height()) / 2, index);
      drawn_icon_ = index;
      x += image_list_->Width() + 4;
    }
  }
  text_rect_.left = r.left + x;
  text_rect_.right = extra_btn_rect_ != kNoRect && !extra_btn_left_
                         ? r.left + extra_btn_rect_.left - 2
                         : r.left + btn_rect_.left - 2;
  if (edit_ && edit_->Visible()) {
    edit_->CalcFormRect();
    edit_->DrawControl(canvas);
  } else if (!text_.empty()) {
    DrawText(canvas);
    return;
  }
  text_truncated_ = false;
  hint_.Follow(*this, false, text_);
}

void TVellDirectCombobox::DrawText(TCanvas&) {
  TVellDirectForm* form = DirectForm();
  TBitmap* back = form->BackBitmap();
  gdi::Font font = Font()->Gdi();
  font.color = !Enabled()               ? FontColorDisable
               : Focused() || Pressed() ? (Focused() ? FontColorOver : FontColorDown)
               : Hot()                  ? FontColorOver
                                        : FontColorNormal;
  back->Canvas().font() = font;
  const int h = back->Canvas().TextHeight(text_);
  const TRect r = FormRect();
  text_rect_.top = r.top + (Height() - h) / 2;
  text_rect_.bottom = text_rect_.top + h;
  // A text cut short (a long note in place of the volumes' names) can be read whole in the hint.
  text_truncated_ = back->Canvas().TextWidth(text_) > text_rect_.Width();
  hint_.Follow(*this, text_truncated_, text_);
  if (auto sprite = TextSprite(back, text_rect_, text_, font,
                               gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS))
    skin::AlphaBlendBitmapOnBitmap(sprite.get(), back, text_rect_,
                                   static_cast<uint8_t>(form->Alpha()));
}

}  // namespace vt::direct
