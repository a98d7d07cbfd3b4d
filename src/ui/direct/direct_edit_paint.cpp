// The direct edit's loading and drawing: background pieces, icon, selection, text and caret,
// all at the control's rectangle on the direct form's back bitmap.
#include <algorithm>

#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

// The base class finishes its own loading first. After that the work runs once: loaded_ turns a
// second call into a no-op, and in the designer no pieces are cut at all.
void TVellDirectEdit::Loaded() {
  TVellDirectParentControl::Loaded();
  if (loaded_ || Designing()) return;
  loaded_ = true;
  BuildPieces();
  RebuildSelectionImage();
  if (img_input_->Width() > 0) img_input_->CreateAlpha();
  if (img_password_->Width() > 0) img_password_->CreateAlpha();
}

// Cuts the strip into state frames and each frame into left, middle and right at img_x1_ and
// img_x2_. The slots are 0 normal, 1 hot, 2 focused, 3 disabled, as DrawBackground reads them.
// With a state count of 6 the strip is still divided by six, but four frames are used; with 3,
// slot 3 stays empty.
void TVellDirectEdit::BuildPieces() {
  if (img_edit_->Width() == 0 || img_x1_ >= img_x2_) return;
  for (int i = 0; i < std::min(state_count_, 4); ++i) {
    skin::PngPtr frame = skin::GetPngFrame(img_edit_.get(), state_count_, i);
    if (!frame) continue;
    auto& p = pieces_[static_cast<size_t>(i)];
    skin::SplitPngHorz3(frame.get(), img_x1_, img_x2_, skin::kNoTintColor, 255, p[0], p[1], p[2]);
  }
  // The skin decides the height: the left piece of the normal state replaces whatever height the
  // control had.
  if (pieces_[0][0]) SetHeight(pieces_[0][0]->Height());
}

// The order is the layering: the selection has to lie under the text, and the caret over both.
void TVellDirectEdit::DrawControl(TCanvas& canvas) {
  DrawBackground(canvas);
  const TRect r = FormRect();
  // An index below zero or past the end of the list simply means no icon.
  if (image_list_ && img_index_ >= 0 && img_index_ < image_list_->Count())
    image_list_->Draw(canvas, r.left + box_offset_ + 2,
                      r.top + (Height() - image_list_->Height()) / 2, img_index_);
  DrawSelection(canvas);
  DrawText(canvas);
  DrawCaret(canvas);
}

// Focus wins over hover, and a missing hot or focused frame falls back to the normal one. A
// disabled edit has no such fallback: without frame 3 no background is drawn.
void TVellDirectEdit::DrawBackground(TCanvas& canvas) {
  int state = -1;
  const auto has = [this](int s) { return pieces_[static_cast<size_t>(s)][0] != nullptr; };
  if (Enabled()) {
    const int wanted = Focused() ? 2 : Hot() ? 1 : 0;
    state = has(wanted) ? wanted : 0;
  } else if (has(3)) {
    state = 3;
  }
  if (state < 0 || !has(state)) return;
  const auto& p = pieces_[static_cast<size_t>(state)];
  if (!p[1] || !p[2]) return;
  const TRect r = FormRect();
  canvas.Draw(r.left, r.top, *p[0]);
  // The ends keep their own width and the middle fills the gap: at width 200 with ends of 10, it
  // is stretched from 10 to 190.
  const int right_left = r.left + Width() - p[2]->Width();
  canvas.Draw(right_left, r.top, *p[2]);
  canvas.StretchDraw({r.left + p[0]->Width(), r.top, right_left, r.top + p[1]->Height()}, *p[1]);
}

void TVellDirectEdit::DrawSelection(TCanvas& canvas) {
  if (!model_.HasSelection() || SelLength() == 0 || SelStart() < 0) return;
  // With a password character set but PasswordMode() false, neither this method nor DrawText
  // draws, so the plain text does not reach the bitmap.
  if (model_.password_char != 0 && !PasswordMode()) return;
  const TRect r = FormRect();
  const int left = r.left + TextLeft();
  const int limit = r.left + Width() - box_offset_ - 2;
  const int x1 = left + PrefixWidth(SelStart());
  // With left at 10 and prefix widths of 20 and 50, the bar runs from 30 to 60; a limit of 55 cuts
  // it there. A selection starting beyond the limit gives x2 <= x1 and is skipped below.
  const int x2 =
      std::min(x1 + PrefixWidth(SelStart() + SelLength()) - PrefixWidth(SelStart()), limit);
  const bool glyphs = PasswordMode();
  const int top = r.top + (glyphs ? 2 : out_width_);
  const int bottom = glyphs ? r.top + Height() - 2 : r.bottom - out_width_;
  if (x2 > x1 && bottom > top) canvas.StretchDraw({x1, top, x2, bottom}, *selection_image_);
}

void TVellDirectEdit::DrawText(TCanvas& canvas) {
  text_too_long_ = false;
  if (Text().empty() || (model_.password_char != 0 && !PasswordMode())) return;
  const TRect r = FormRect();
  const int left = r.left + TextLeft();
  const int limit = r.left + Width() - box_offset_ - 2;
  if (PasswordMode()) {
    const int p = GlyphPitch();
    const int top = r.top + (Height() - img_password_->Height()) / 2;
    for (size_t k = 0; k < Text().size(); ++k) {
      const int x = left + 2 + static_cast<int>(k) * p;
      // A glyph that would cross the limit ends the row, so none is cut in half. With left 10,
      // pitch 12, glyph width 8 and limit 50, glyphs land at 12, 24 and 36; the fourth would reach
      // 56.
      if (x + img_password_->Width() > limit) break;
      canvas.Draw(x, top, *img_password_);
    }
    return;
  }
  TBitmap* back = DirectForm() ? DirectForm()->BackBitmap() : nullptr;
  if (!back) return;
  canvas.font() = Font()->Gdi();
  const gdi::Size extent = canvas.TextExtent(Text());
  const int top = r.top + (Height() - extent.cy) / 2;
  const TRect area{left, top, limit, top + extent.cy};
  // True when the text needs more room than the box has, which is also when the end ellipsis
  // appears.
  text_too_long_ = area.right < area.left + extent.cx;
  // GDI text output does not maintain the alpha channel of a 32-bit bitmap. The text therefore
  // goes onto a crop, and an untouched twin of that crop serves MergeBitmapAlpha as the reference
  // before the result is blended back.
  auto reference = skin::CropBitmap32(back, area);
  auto drawn = skin::CropBitmap32(back, area);
  if (!reference || !drawn) return;
  TCanvas& c = drawn->Canvas();
  c.font() = Font()->Gdi();
  c.brush().style = gdi::BrushStyle::kClear;
  gdi::Rect inner = c.ClipBox();
  c.DrawText(Text(), inner,
             gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX | gdi::DT_END_ELLIPSIS);
  skin::MergeBitmapAlpha(drawn.get(), reference.get());
  skin::AlphaBlendBitmapOnBitmap(drawn.get(), back, area,
                                 static_cast<uint8_t>(DirectForm()->Alpha()));
}

void TVellDirectEdit::DrawCaret(TCanvas& canvas) {
  if (!Blinking() || blink_phase_ != 0 || img_input_->Width() == 0) return;
  const TRect r = FormRect();
  const int left = r.left + TextLeft();
  const int k = SelLength() == 0 ? 0 : model_.Caret();
  int x = left + PrefixWidth(std::min(k, static_cast<int>(Text().size())));
  const int w = img_input_->Width();
  const int h = img_input_->Height();
  const int end = r.left + Width() - box_offset_ - w - 2;
  if (x + w > end) x = end - w;
  if (x < r.left) x = r.left + 2;
  const int top = r.top + (Height() - h) / 2;
  // Written only when the caret is really drawn, so during the dark phase it still holds the last
  // place.
  caret_rect_ = {x, top, x + w, top + h};
  canvas.Draw(x, top, *img_input_);
}

}  // namespace vt::direct
