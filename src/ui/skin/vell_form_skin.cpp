// The classic skinned form's drawing: backgrounds, caption layout, caption buttons, Paint.
#include "platform/gdi/text_layout.h"
#include "platform/win/window.h"
#include "ui/skin/vell_form.h"

namespace vt::skin {

using namespace classlib;

namespace {

// The padding holds the edges of the centre piece within the picture, not four margins, so the
// split is usable only when left lies before right and top before bottom. Equal values, such as
// four zeros, mean that there is no split.
bool NineSplit(const TVellPadding& s) {
  return s.Left() < s.Right() && s.Top() < s.Bottom();
}

// Marks a rectangle as not laid out. Readers test right, or left and right, against -1 before they
// use one.
constexpr Rect kNone{-1, -1, -1, -1};

// The work area moved to the origin, as bitmap coordinates need it: 0, 40 to 1920, 1080 becomes 0,
// 0 to 1920, 1040.
Rect WorkAreaSize() {
  const win::RECT w = win::GetWorkArea();
  return {0, 0, w.right - w.left, w.bottom - w.top};
}

}  // namespace

// Draws the corners at their own size, then tiles the edges and the centre between them. Without a
// top left piece nothing is drawn, and when another piece is missing only the corners that exist
// are. In a bitmap 400 wide with corners 20 wide, the top edge is tiled from 20 to 380.
void TVellForm::DrawNineSlices(TBitmap& bitmap, const NinePieces& p) {
  if (!p.top_left) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  TCanvas& c = bitmap.Canvas();
  auto put = [&](const PngPtr& png, Rect r) {
    if (png) c.StretchDraw(r, *png);
  };
  put(p.top_left, {0, 0, p.top_left->Width(), p.top_left->Height()});
  if (p.bottom_left)
    put(p.bottom_left, {0, h - p.bottom_left->Height(), p.bottom_left->Width(), h});
  if (p.top_right) put(p.top_right, {w - p.top_right->Width(), 0, w, p.top_right->Height()});
  if (p.bottom_right)
    put(p.bottom_right, {w - p.bottom_right->Width(), h - p.bottom_right->Height(), w, h});
  if (!p.top || !p.left || !p.right || !p.bottom || !p.centre || !p.top_right || !p.bottom_left ||
      !p.bottom_right)
    return;
  DrawPngTiledHorz(&bitmap, p.top.get(),
                   {p.top_left->Width(), 0, w - p.top_right->Width(), p.top->Height()});
  DrawPngTiledVert(&bitmap, p.left.get(),
                   {0, p.top_left->Height(), p.left->Width(), h - p.bottom_left->Height()});
  DrawPngTiledVert(&bitmap, p.right.get(),
                   {w - p.right->Width(), p.top_right->Height(), w, h - p.bottom_right->Height()});
  DrawPngTiledHorz(
      &bitmap, p.bottom.get(),
      {p.bottom_left->Width(), h - p.bottom->Height(), w - p.bottom_right->Width(), h});
  DrawPngTiled(&bitmap, p.centre.get(),
               {p.left->Width(), p.top->Height(), w - p.right->Width(), h - p.bottom->Height()});
}

// Sets the minimum size and paints the normal background in one of four ways: a plain colour
// without a picture, the picture at its own size for a fixed skin, nine slices, or the picture
// stretched over the form.
void TVellForm::BuildNormalBack() {
  // Cleared before the early returns, so that BuildMaxBack does not draw slices of an earlier
  // picture.
  form_slices_ = {};
  TPngImage* img = ImgForm();
  if (img->Empty()) {
    if (skin_color_ != clNone)
      normal_back_->Canvas().FillRect({0, 0, normal_back_->Width(), normal_back_->Height()},
                                      skin_color_);
    return;
  }
  if (FixedSizeSkin()) {
    // A fixed skin dictates the size: the bitmap takes the picture's size, and the form may not
    // get smaller than that.
    min_size_ = {img->Width(), img->Height()};
    normal_back_->SetSize(img->Width(), img->Height());
    PngPtr tinted = skin_color_ != clNone ? CopyPngTinted(img, skin_color_, 255) : nullptr;
    normal_back_->Canvas().StretchDraw({0, 0, img->Width(), img->Height()},
                                       tinted ? *tinted : *img);
    return;
  }
  // Without a constraint the minimum is half the picture, so a picture of 600 by 400 allows a form
  // down to 300 by 200.
  min_size_ = {Constraints.MinWidth ? Constraints.MinWidth : img->Width() / 2,
               Constraints.MinHeight ? Constraints.MinHeight : img->Height() / 2};
  const TVellPadding& s = *form_split_;
  const Rect whole{0, 0, normal_back_->Width(), normal_back_->Height()};
  if (NineSplit(s)) {
    if (!SplitPngNineSlice(img, {s.Left(), s.Top()}, {s.Right(), s.Bottom()}, skin_color_, 255,
                           form_slices_))
      return;
    DrawNineSlices(*normal_back_, form_slices_);
  } else {
    // A skin that cannot be sliced (a maximisable form with a degenerate split) is still
    // painted, stretched over the whole form.
    PngPtr tinted = skin_color_ != clNone ? CopyPngTinted(img, skin_color_, 255) : nullptr;
    normal_back_->Canvas().StretchDraw(whole, tinted ? *tinted : *img);
  }
  // The overlay is read with the background's own rectangle, so it has to be built beforehand for
  // the same form size.
  if (!shadow_overlay_->Empty())
    normal_back_->Canvas().AlphaBlend(whole, shadow_overlay_->Surface(), whole,
                                      {0, 0, 255, win::AC_SRC_ALPHA});
}

// Uses the slices that BuildNormalBack left in form_slices_, so that one has to run first. Without
// them the picture is stretched over the work area.
void TVellForm::BuildMaxBack() {
  const Rect work = WorkAreaSize();
  max_back_->SetSize(work.right, work.bottom);
  if (form_slices_.top_left) {
    DrawNineSlices(*max_back_, form_slices_);
  } else if (!ImgForm()->Empty()) {
    max_back_->Canvas().StretchDraw(work, *ImgForm());
  }
}

void TVellForm::BuildShadowOverlay() {
  const TVellPadding& s = *form_split_;
  TPngImage* shadow = pngs_[kImgShadow].get();
  // An early return leaves shadow_overlay_ as it was, and an empty one makes BuildNormalBack skip
  // the blending.
  if (shadow->Empty() || !NineSplit(s)) return;
  NinePieces pieces;
  if (!SplitPngNineSlice(shadow, {s.Left(), s.Top()}, {s.Right(), s.Bottom()}, kNoTintColor, 255,
                         pieces))
    return;
  DrawNinePartFrame(shadow_overlay_.get(), Width(), Height(), Refs(pieces));
}

void TVellForm::BuildBorderBack() {
  if (!exborder_) return;
  border_slices_ = {};
  const TVellPadding& s = *border_split_;
  TPngImage* border = pngs_[kImgBorder].get();
  if (!border->Empty() && NineSplit(s))
    SplitPngNineSlice(border, {s.Left(), s.Top()}, {s.Right(), s.Bottom()}, kNoTintColor, 255,
                      border_slices_);
  // The border sticks out by ShadowWidth on both sides: a form of 400 by 300 with a ShadowWidth of
  // 5 gets a bitmap of 410 by 310. ShowBorder and MoveBorder shift the window by the same amount.
  DrawBorderBack(Width() + 2 * ShadowWidth, Height() + 2 * ShadowWidth);
}

void TVellForm::DrawBorderBack(int width, int height) {
  if (!exborder_) return;
  border_back_->SetSize(width, height);
  ClearBitmap32(border_back_.get());
  DrawNineSlices(*border_back_, border_slices_);
}

void TVellForm::RedrawNormalBack() {
  BuildNormalBack();
  // Decorations go on this copy, so normal_back_ stays without logo and title and can be copied
  // again.
  work_back_ = std::make_unique<TBitmap>(*normal_back_);
  dirty_ = true;
  Invalidate();
}

// Places the logo at the left and the title after it, each centred in the caption's height and
// then shifted by its Fix values. With a caption 30 high, a logo 20 high and a logo_top_fix_ of 1,
// the logo's top is 5 + 1 = 6. With both left offsets at 0, a logo 16 wide spans 4 to 20 and the
// title starts at 24.
void TVellForm::ComputeTitleRect() {
  const TPngImage* logo = pngs_[kImgLogo].get();
  const TPngImage* title = pngs_[kImgCaption].get();
  logo_rect_ = kNone;
  if (!logo->Empty()) {
    logo_rect_.left = logo_left_fix_ + 4;
    logo_rect_.top = (caption_height_ - logo->Height()) / 2 + logo_top_fix_;
    logo_rect_.right = logo_rect_.left + logo->Width();
    logo_rect_.bottom = logo_rect_.top + logo->Height();
  }
  const int left = (logo->Empty() ? 0 : logo_rect_.right) + title_left_fix_ + 4;
  if (!title->Empty()) {
    const int top = (caption_height_ - title->Height()) / 2 + title_top_fix_;
    title_rect_ = {left, top, left + title->Width(), top + title->Height()};
  } else if (!caption_.empty()) {
    TCanvas& c = work_back_->Canvas();
    // The font is set before measuring, since the extent depends on it.
    c.font() = caption_font_->Gdi();
    const gdi::Size extent = c.TextExtent(caption_);
    const int top = (caption_height_ - extent.cy) / 2 + title_top_fix_;
    title_rect_ = {left, top, left + extent.cx + 2, top + extent.cy};
  } else {
    title_rect_ = kNone;
  }
}

void TVellForm::LayoutCaption() {
  caption_rect_ = {0, 0, Width(), caption_height_};
  ComputeTitleRect();
  LayoutButtons();
}

// Places the buttons from right to left: close, maximise, minimise, menu, skin. In a form 400 wide
// with btn_right_fix_ at 0, a close strip 90 wide takes 366 to 396, and with a btn_margin_ of 2
// the next button ends at 364.
void TVellForm::LayoutButtons() {
  // The old places are cleared first, because left_of takes any rectangle that is not kNone for a
  // button standing there.
  for (Rect& r : button_rects_) r = kNone;
  auto place = [&](Button b, const TPngImage* img, int right) {
    if (img->Empty()) return;
    const int w = img->Width() / 3;
    button_rects_[b] = {right - w, btn_top_fix_, right, btn_top_fix_ + img->Height()};
  };
  // The order runs from the nearest neighbour to the farthest, and the first one that has a place
  // wins. A button that is not wanted or has no picture therefore leaves no gap.
  auto left_of = [&](std::initializer_list<Button> order) {
    for (Button b : order)
      if (button_rects_[b].left != -1 || button_rects_[b].right != -1)
        return button_rects_[b].left - btn_margin_;
    return Width() + btn_right_fix_ - 4;  // nothing to stand by: the close button's place
  };
  place(kClose, CloseImage(), Width() + btn_right_fix_ - 4);
  if (Has(TVellFormBtn::VbiMaximize)) {
    place(kMax, pngs_[kBtnMax].get(), left_of({kClose}));
    // Restore shares the place of maximise, as only one of the two is visible at a time.
    if (!pngs_[kBtnRestore]->Empty()) button_rects_[kRestore] = button_rects_[kMax];
  }
  if (Has(TVellFormBtn::VbiMinimize)) place(kMin, MinImage(), left_of({kMax, kClose}));
  if (Has(TVellFormBtn::VbiMenu))
    place(kMenu, pngs_[kBtnMenu].get(), left_of({kMin, kMax, kClose}));
  if (Has(TVellFormBtn::VbiSkin))
    place(kSkin, pngs_[kBtnSkin].get(), left_of({kMenu, kMin, kMax, kClose}));
}

TVellCaptionBtn* TVellForm::MakeButton(Button b, const char16_t* name, const TPngImage* img,
                                       const base::String& hint, TNotifyEvent click) {
  // An existing button is returned untouched, and the picture, hint and handler passed in are
  // ignored. A button that needs another strip must be freed and its entry set to null first, as
  // SetFormBtns does.
  if (buttons_[b]) return buttons_[b];
  auto* button = new TVellCaptionBtn(this);
  button->SetName(name);
  button->SetParent(this);
  button->SetImgBtn(img);
  // The frames are cut from the picture, so this comes after SetImgBtn.
  button->CutFrames();
  button->SetHint(hint);
  button->SetShowHint(BtnShowHint);
  button->OnClick = std::move(click);
  buttons_[b] = button;
  return button;
}

// The close button's strip, the same for its place and for the button itself: the single one
// when no other caption button stands by it (or the usual one is missing).
const TPngImage* TVellForm::CloseImage() const {
  const bool any = Has(TVellFormBtn::VbiMenu) || Has(TVellFormBtn::VbiMaximize) ||
                   Has(TVellFormBtn::VbiMinimize);
  const TPngImage* usual = pngs_[kBtnClose].get();
  const TPngImage* single = pngs_[kBtnSingleClose].get();
  if (any) return usual->Empty() ? single : usual;
  return single->Empty() ? usual : single;
}

// The same for the minimise button: the usual strip beside the menu button, else the single.
const TPngImage* TVellForm::MinImage() const {
  const TPngImage* usual = pngs_[kBtnMin].get();
  const TPngImage* single = pngs_[kBtnSingleMin].get();
  if (Has(TVellFormBtn::VbiMenu)) return usual->Empty() ? single : usual;
  return single->Empty() ? usual : single;
}

// First makes the wanted buttons that do not exist yet, then brings each existing one in line with
// the form's state and the rectangles of LayoutButtons, which must have run before.
void TVellForm::UpdateCaptionButtons() {
  if (Has(TVellFormBtn::VbiMinimize))
    MakeButton(kMin, u"BtnMin", MinImage(), hints_[kMin], [this](TObject*) { Minimize(); });
  if (Has(TVellFormBtn::VbiMaximize)) {
    MakeButton(kMax, u"BtnMax", pngs_[kBtnMax].get(), hints_[kMax],
               [this](TObject*) { Maximize(); });
    // Only a new restore button is hidden here. Without the test, a call on a maximised form would
    // hide the one that is showing.
    if (!buttons_[kRestore])
      MakeButton(kRestore, u"BtnRestore", pngs_[kBtnRestore].get(), hints_[kRestore],
                 [this](TObject*) { Restore(); })
          ->SetVisible(false);
  }
  MakeButton(kClose, u"BtnClose", CloseImage(), hints_[kClose], [this](TObject*) { CloseQuery(); });
  if (Has(TVellFormBtn::VbiMenu))
    MakeButton(kMenu, u"BtnMenu", pngs_[kBtnMenu].get(), hints_[kMenu],
               [this](TObject*) { MenuClick(); });
  if (Has(TVellFormBtn::VbiSkin))
    MakeButton(kSkin, u"BtnSkin", pngs_[kBtnSkin].get(), hints_[kSkin], [this](TObject*) {
      if (OnBtnSkinClick) OnBtnSkinClick(buttons_[kSkin]);
    });
  const bool max = state_ == TVellFormState::QorMax;
  for (int i = 0; i < kButtonCount; ++i) {
    TVellCaptionBtn* b = buttons_[i];
    if (!b) continue;
    bool visible = true;
    if (i == kMax) visible = !max;
    if (i == kRestore) visible = max;
    // For any button but maximise this refers to the restore flag, so the index is tested again
    // below before the flag is used.
    bool& recapture = i == kMax ? recapture_max_ : recapture_restore_;
    const bool shows = visible && !b->Visible();
    b->SetVisible(visible);
    b->SetBounds(button_rects_[i].left, button_rects_[i].top, b->Width(), b->Height());
    // The extra repaint happens once, when the button goes from hidden to visible with its flag
    // set, and the flag is cleared for it.
    if (shows && (i == kMax || i == kRestore) && recapture) {
      recapture = false;
      b->Repaint();
    }
  }
}

// Draws logo, title and grip into work_back_, which must be a fresh copy of a background, or the
// new title would be drawn over the old one.
void TVellForm::DrawDecorations() {
  TCanvas& c = work_back_->Canvas();
  const TPngImage* logo = pngs_[kImgLogo].get();
  if (!logo->Empty() && logo_rect_.right != -1) c.StretchDraw(logo_rect_, *logo);
  if (title_rect_.right != -1) {
    if (!pngs_[kImgCaption]->Empty()) {
      c.StretchDraw(title_rect_, *pngs_[kImgCaption]);
    } else if (!caption_.empty()) {
      // The text is measured again, so the rectangle fits the caption as it is now. This also
      // recomputes the logo's place, though the logo is already drawn.
      ComputeTitleRect();
      c.font() = caption_font_->Gdi();
      // A clear brush leaves the skin visible behind the letters.
      c.brush().style = gdi::BrushStyle::kClear;
      Rect r = title_rect_;
      c.DrawText(caption_, r, gdi::DT_LEFT | gdi::DT_END_ELLIPSIS);
      if (OnVellTitleChange) OnVellTitleChange(this);
    }
  }
  const TPngImage* grip = pngs_[kImgGrip].get();
  if (SupportResize && !grip->Empty()) {
    const int w = work_back_->Width(), h = work_back_->Height();
    // The grip's place is known only after it has been drawn once. HitTestAt tests this rectangle
    // before the edges.
    grip_rect_ = {w - grip->Width() - 2, h - grip->Height() - 2, w - 2, h - 2};
    c.StretchDraw(grip_rect_, *grip);
  }
}

// At run time the visible picture is work_back_, a background with its decorations, and Paint
// rebuilds it only when its size no longer matches the current state's background or dirty_ is
// set. An ordinary repaint is just the final copy to the screen.
void TVellForm::Paint() {
  TCanvas& canvas = Canvas();
  if (Designing()) {
    if (ImgForm()->Empty()) {
      canvas.brush().color = 255;
      canvas.FrameRect(ClientRect());
      canvas.TextOut(0, 0, u"VellForm");
    } else {
      canvas.StretchDraw(ClientRect(), *ImgForm());
    }
    return;
  }
  bool refresh = false;
  if (state_ == TVellFormState::QorMax) {
    const Rect work = WorkAreaSize();
    // The work area can change while the form is maximised, for instance when the taskbar moves,
    // so its size is compared at each paint.
    if (max_back_->Width() != work.right || max_back_->Height() != work.bottom) BuildMaxBack();
    if (work_back_->Width() != max_back_->Width() || work_back_->Height() != max_back_->Height())
      work_back_ = std::make_unique<TBitmap>(*max_back_), refresh = true;
  } else if (work_back_->Width() != normal_back_->Width() ||
             work_back_->Height() != normal_back_->Height()) {
    work_back_ = std::make_unique<TBitmap>(*normal_back_), refresh = true;
  }
  // When only dirty_ is set, whoever set it has already replaced work_back_ with a fresh copy, as
  // Relayout and RedrawNormalBack do.
  if (refresh || dirty_) {
    DrawDecorations();
    dirty_ = false;
  }
  canvas.BitBlt(0, 0, work_back_->Width(), work_back_->Height(), work_back_->Surface(), 0, 0);
  size_transition_ = false;
}

}  // namespace vt::skin
