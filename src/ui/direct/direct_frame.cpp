// The frame, the caption area and the caption buttons of the direct form.
#include "platform/gdi/text_layout.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/text_sprite.h"

namespace vt::direct {

using skin::DrawPngTiled;
using skin::DrawPngTiledHorz;
using skin::DrawPngTiledVert;

// frame_bitmap_ is a cache of the bare frame, redrawn when the size or the maximised state
// changes. The back bitmap gets a fresh copy on each call, which wipes the caption, buttons and
// controls of the previous repaint.
void TVellDirectForm::BuildFrame() {
  if (img_form_->Width() == 0) return;
  const classlib::TPoint size = HostSize();
  const int w = size.x, h = size.y;
  const bool maximized = HostMaximized();
  if (frame_bitmap_.Width() != w || frame_bitmap_.Height() != h || frame_maximized_ != maximized) {
    const auto* p = form_split_.get();
    if (p->Left() < p->Right() && p->Top() < p->Bottom()) {
      // On failure the back bitmap is not touched and keeps the last picture.
      if (!(maximized ? BuildMaximizedFrame(w, h) : BuildNineSlice(w, h))) return;
      frame_maximized_ = maximized;
    } else {
      // Without a usable split the image is taken whole at its own size, and RefreshLayered then
      // pushes it only if the window has exactly that size.
      frame_bitmap_.SetSize(img_form_->Width(), img_form_->Height());
      frame_bitmap_.Canvas().Draw(0, 0, *img_form_);
    }
  }
  back_bitmap_.Assign(&frame_bitmap_);
}

// The nine slices are cut once and drawn with their own alpha onto a cleared frame.
bool TVellDirectForm::BuildNineSlice(int w, int h) {
  if (!slices_) {
    // The pieces are stored after a successful split only, so a failed one is tried again at the
    // next build.
    auto pieces = std::make_unique<skin::NinePieces>();
    const auto* p = form_split_.get();
    if (!skin::SplitPngNineSlice(img_form_.get(), {p->Left(), p->Top()}, {p->Right(), p->Bottom()},
                                 skin_color_, alpha_, *pieces))
      return false;
    slices_ = std::move(pieces);
  }
  frame_bitmap_.SetSize(w, h);
  skin::ClearBitmap32(&frame_bitmap_);
  const skin::NinePieces& s = *slices_;
  TCanvas& c = frame_bitmap_.Canvas();
  // The corners keep their size and the bands are tiled between them. In an 800 by 600 frame with
  // corners 20 wide and 30 high, the top band runs from x 20 to 780 and the left band from y 30 to
  // 570.
  c.Draw(0, 0, *s.top_left);
  c.Draw(0, h - s.bottom_left->Height(), *s.bottom_left);
  c.Draw(w - s.top_right->Width(), 0, *s.top_right);
  c.Draw(w - s.bottom_right->Width(), h - s.bottom_right->Height(), *s.bottom_right);
  DrawPngTiledHorz(&frame_bitmap_, s.top.get(),
                   {s.top_left->Width(), 0, w - s.top_right->Width(), s.top->Height()});
  DrawPngTiledVert(&frame_bitmap_, s.left.get(),
                   {0, s.top_left->Height(), s.left->Width(), h - s.bottom_left->Height()});
  DrawPngTiledVert(&frame_bitmap_, s.right.get(),
                   {w - s.right->Width(), s.top_right->Height(), w, h - s.bottom_right->Height()});
  DrawPngTiledHorz(
      &frame_bitmap_, s.bottom.get(),
      {s.bottom_left->Width(), h - s.bottom->Height(), w - s.bottom_right->Width(), h});
  DrawPngTiled(&frame_bitmap_, s.centre.get(),
               {s.left->Width(), s.top->Height(), w - s.right->Width(), h - s.bottom->Height()});
  return true;
}

namespace {

// One corner of the body: the corner slice's square within the shadow margin, with the rows of
// the top or bottom band beside it and the columns of the side band below or above it.
struct CornerJoin {
  int left, top, right, bottom;  // the square, in frame pixels
  int band_x;                    // a column of the top or bottom band
  int side_y;                    // a row of the left or right band
};

}  // namespace

// A maximised window shows neither the shadow margin nor rounded corners: the frame is built
// as large as the window and its margin together, its corners are squared and the margin is
// cut away. Each corner is joined from the bands beside it: a side band's column where it
// differs from the middle (a border), else the top or bottom band's row (border, caption,
// separator).
bool TVellDirectForm::BuildMaximizedFrame(int w, int h) {
  const int a = alpha_width_;
  // For a 1920 by 1040 window and a margin of 10 the frame is built at 1940 by 1060, and the cut
  // from 10,10 to 1930,1050 gives the window's size again. The corners are squared before the cut
  // because their coordinates still count the margin.
  if (!BuildNineSlice(w + 2 * a, h + 2 * a)) return false;
  SquareCorners(a);
  if (a == 0) return true;
  std::unique_ptr<TBitmap> body = skin::CropBitmap32(&frame_bitmap_, {a, a, a + w, a + h});
  if (!body) return false;
  frame_bitmap_.Assign(body.get());
  return true;
}

void TVellDirectForm::SquareCorners(int a) {
  const skin::NinePieces& s = *slices_;
  const int w = frame_bitmap_.Width(), h = frame_bitmap_.Height();
  const int cw = s.top_left->Width(), ch = s.top_left->Height();
  // The corner pieces must reach past the margin, and at least one band column and row must lie
  // between them, or the samples below would come from a corner. Corners 20 wide need a frame of
  // at least 41.
  if (a < 0 || cw <= a || ch <= a || w < 2 * cw + 1 || h < 2 * ch + 1) return;
  gdi::Surface& px = frame_bitmap_.Surface();
  // Top left, top right, bottom left, bottom right. Each samples the band column and side row
  // directly next to its square; all four take their size from the top left slice.
  const CornerJoin corners[] = {
      {a, a, cw, ch, cw, ch},
      {w - cw, a, w - a, ch, w - cw - 1, ch},
      {a, h - ch, cw, h - a, cw, h - ch - 1},
      {w - cw, h - ch, w - a, h - a, w - cw - 1, h - ch - 1},
  };
  for (const CornerJoin& c : corners) {
    const uint32_t* side_row = px.Row(c.side_y);
    // Where the sampled row and column cross lies plain body, the colour against which a border is
    // recognised.
    const uint32_t middle = side_row[c.band_x];
    for (int y = c.top; y < c.bottom; ++y) {
      uint32_t* row = px.Row(y);
      // Both samples lie outside the square, so filling it does not change what is still to be
      // read.
      const uint32_t band = row[c.band_x];
      // If the side row has a border pixel at the outer column and body colour after it, that
      // column becomes border in every row of the square. The other columns take the band's pixel
      // for their row, which continues the top border and the caption across the corner.
      for (int x = c.left; x < c.right; ++x) row[x] = side_row[x] != middle ? side_row[x] : band;
    }
  }
}

void TVellDirectForm::DrawCaptionArea() {
  // The order matters: the title ends at a button's left edge and starts after the logo, so
  // buttons and logo are placed before CalcTitleRect runs.
  LayoutCaptionButtons(false);
  const int m = Margin();
  // At width 800 and margin 10 the caption spans 10 to 790 across and 10 to 40 down.
  caption_rect_ = {m, m, Width() - m, kCaptionHeight + m};
  CalcLogoRect();
  CalcTitleRect();
  if (img_logo_->Width() > 0 && logo_rect_.left != -1)
    back_bitmap_.Canvas().Draw(logo_rect_.left, logo_rect_.top, *img_logo_);
  DrawCaption();
  const bool maximized = HostMaximized();
  for (CaptionButton which : {CaptionButton::Close, CaptionButton::Max, CaptionButton::Restore,
                              CaptionButton::Min, CaptionButton::Menu, CaptionButton::Skin}) {
    TVDFButton* b = Button(which);
    if (!b) continue;
    // Maximise and restore take turns in one place, so exactly one of the two is shown.
    if (which == CaptionButton::Max) b->SetVisible(!maximized);
    if (which == CaptionButton::Restore) b->SetVisible(maximized);
    // A left edge of -1 marks a rectangle that has not been placed.
    if (!b->Visible() || b->FormRect().left == -1 || b->BtnNormal()->Width() == 0) continue;
    back_bitmap_.Canvas().Draw(b->FormRect().left, b->FormRect().top, *b->BtnNormal());
  }
}

void TVellDirectForm::CreateCaptionButtons() {
  // Earlier buttons are freed and their slots cleared first, so the slot of a button no longer
  // wanted ends up null, which the other methods test for.
  for (TVDFButton*& b : buttons_) {
    if (b) b->Free();
    b = nullptr;
  }
  using B = TVellFormBtn;
  const auto has = [this](B b) { return form_btns_.Contains(b); };
  // A form with neither maximise, minimise nor menu button uses the separate close image. The
  // minimise image depends on the menu button alone.
  const bool single = !has(B::VbiMaximize) && !has(B::VbiMinimize) && !has(B::VbiMenu);
  struct ButtonPlan {
    CaptionButton which;
    bool wanted;
    const char16_t* name;
    TPngImage* strip;
    void (TVellDirectForm::*action)();
  };
  const ButtonPlan plans[] = {
      {CaptionButton::Close, true, u"BtnClose",
       single ? img_btn_single_close_.get() : img_btn_close_.get(), &TVellDirectForm::CloseAction},
      {CaptionButton::Max, has(B::VbiMaximize), u"BtnMax", img_btn_max_.get(),
       &TVellDirectForm::MaximizeAction},
      {CaptionButton::Restore, has(B::VbiMaximize), u"BtnRestore", img_btn_restore_.get(),
       &TVellDirectForm::RestoreAction},
      {CaptionButton::Min, has(B::VbiMinimize), u"BtnMin",
       has(B::VbiMenu) ? img_btn_min_.get() : img_btn_single_min_.get(),
       &TVellDirectForm::MinimizeAction},
      {CaptionButton::Menu, has(B::VbiMenu), u"BtnMenu", img_btn_menu_.get(),
       &TVellDirectForm::MenuAction},
      {CaptionButton::Skin, has(B::VbiSkin), u"BtnSkin", img_btn_skin_.get(),
       &TVellDirectForm::SkinAction},
  };
  for (const ButtonPlan& s : plans) {
    if (!s.wanted) continue;
    auto* b = new TVDFButton(this);
    b->SetName(s.name);
    b->SetHint(button_hints_[Index(s.which)]);
    // The action is copied into the handler because the plan table is gone by the time a click
    // arrives.
    b->Onclick = [this, action = s.action](classlib::TObject*) { (this->*action)(); };
    // The strip holds normal, over and down side by side as three frames. Without a strip the
    // button still exists, but layout and drawing pass over it.
    if (s.strip->Width() > 0) {
      b->SetBtnNormal(skin::GetPngFrame(s.strip, 3, 0).get());
      b->SetBtnOver(skin::GetPngFrame(s.strip, 3, 1).get());
      b->SetBtnDown(skin::GetPngFrame(s.strip, 3, 2).get());
    }
    b->SetParent(this);
    buttons_[Index(s.which)] = b;
  }
  LayoutCaptionButtons(true);
}

// Right to left from the close button; a missing button leaves no gap.
void TVellDirectForm::LayoutCaptionButtons(bool capture) {
  // At width 800, right fix 5 and margin 10 the close button ends at 785. If it is 30 wide it
  // starts at 755, and with a button margin of 2 the next one ends at 753.
  int next_right = Width() - btn_right_fix_ - Margin();  // the close button's right edge
  for (CaptionButton which : {CaptionButton::Close, CaptionButton::Max, CaptionButton::Restore,
                              CaptionButton::Min, CaptionButton::Menu, CaptionButton::Skin}) {
    TVDFButton* b = Button(which);
    if (!b || b->BtnNormal()->Width() == 0) continue;
    const int w = b->BtnNormal()->Width(), h = b->BtnNormal()->Height();
    const int top = btn_top_fix_ + Margin();
    // Restore sits on top of the maximise button and leaves next_right alone, so the minimise
    // button follows as if there were one button.
    if (which == CaptionButton::Restore) {
      TVDFButton* max = Button(CaptionButton::Max);
      const bool placed = max && max->BtnNormal()->Width() > 0;
      b->SetBounds(placed ? max->Left() : next_right - w, placed ? max->Top() : top, w, h);
      b->SetVisible(HostMaximized());
    } else {
      b->SetBounds(next_right - w, top, w, h);
      next_right = b->Left() - btn_margin_;
    }
    b->CalcFormRect();
    // The piece is cut from the bare frame and not from the back bitmap, so no button picture is
    // caught in it.
    if (capture) b->SetBtnBack(skin::CropBitmapToPng(&frame_bitmap_, b->FormRect()).get());
  }
}

void TVellDirectForm::CalcLogoRect() {
  if (img_logo_->Width() == 0) {
    logo_rect_ = kNoRect;
    return;
  }
  const int left = logo_left_fix_ + Margin() + 4;
  // Centred in the caption height: a logo 20 high with margin 10 and no fix starts at 15.
  const int top = (kCaptionHeight - img_logo_->Height()) / 2 + logo_top_fix_ + Margin();
  logo_rect_ = {left, top, left + img_logo_->Width(), top + img_logo_->Height()};
}

void TVellDirectForm::CalcTitleRect() {
  // The logo's right edge already contains the margin, so it is added only when there is no logo.
  // CalcLogoRect must therefore have run before.
  const int left = logo_rect_.right == -1 ? title_left_fix_ + Margin() + 4
                                          : logo_rect_.right + title_left_fix_ + 4;
  // A caption image takes precedence over the caption text.
  if (img_caption_->Width() > 0) {
    const int top = (kCaptionHeight - img_caption_->Height()) / 2 + title_top_fix_ + Margin();
    title_rect_ = {left, top, left + img_caption_->Width(), top + img_caption_->Height()};
  } else if (!caption_.empty()) {
    // This bitmap's canvas serves for measuring here; the text itself is drawn in DrawCaption.
    TCanvas& c = caption_bitmap_.Canvas();
    c.font() = caption_font_->Gdi();
    const int text_height = c.TextHeight(caption_);
    int right = Width() - Margin() - 4;
    // Searched from the leftmost button to the right, so the first one found bounds the title.
    // Restore is left out because it shares the place of maximise. With no buttons the title runs
    // up to 4 pixels before the margin.
    for (CaptionButton which : {CaptionButton::Skin, CaptionButton::Menu, CaptionButton::Min,
                                CaptionButton::Max, CaptionButton::Close}) {
      if (TVDFButton* b = Button(which)) {
        right = b->Left();
        break;
      }
    }
    const int top = (kCaptionHeight - text_height) / 2 + title_top_fix_ + Margin();
    title_rect_ = {left, top, right, top + text_height};
  } else {
    title_rect_ = kNoRect;
  }
}

void TVellDirectForm::DrawCaption() {
  if (title_rect_.left == -1) return;
  if (img_caption_->Width() > 0) {
    back_bitmap_.Canvas().Draw(title_rect_.left, title_rect_.top, *img_caption_);
    return;
  }
  // The sprite is given the bare frame as well as the back bitmap. Text wider than the title
  // rectangle ends in an ellipsis, which keeps it clear of the buttons.
  DrawTextSprite(&frame_bitmap_, &back_bitmap_, title_rect_, caption_, caption_font_->Gdi(),
                 gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS);
}

// Takes the pixels from the bare frame, which holds no caption; if the cut fails, the back bitmap
// stays as it is.
void TVellDirectForm::RestoreFramePixels(const TRect& rect) {
  if (auto cut = skin::CropBitmap32(&frame_bitmap_, rect))
    skin::AlphaBlendBitmapOnBitmap(cut.get(), &back_bitmap_, rect, 255);
}

void TVellDirectForm::UpdateCaption() {
  if (Designing() || !host_) return;
  // The host window gets the text too, since the system shows that title on the taskbar.
  host_->SetCaption(caption_);
  // The old title goes first, so a shorter or cleared caption leaves nothing of it behind.
  const TRect old = title_rect_;
  CalcTitleRect();
  // Before the first frame there is nothing to erase or draw on; the rectangle is ready and
  // DrawCaptionArea draws the title later.
  if (back_bitmap_.Width() == 0) return;
  if (old.left != -1) RestoreFramePixels(old);
  DrawCaption();
  RefreshLayered();
}

}  // namespace vt::direct
