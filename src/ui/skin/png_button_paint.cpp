// The PNG button's state images and its painting: frame, glyph, caption.
#include "platform/gdi/text_layout.h"
#include "ui/skin/png_button.h"

namespace vt::skin {

using namespace classlib;

namespace {

enum class SplitMode { kPlain, kThreeBand, kNinePiece };

// Nine pieces need both pairs of margins strictly ordered; an ordered Left and Right alone give
// three bands. Equal Left and Right give plain, whatever Top and Bottom hold.
SplitMode ModeOf(const TVellPadding& s) {
  if (s.Top() < s.Bottom() && s.Left() < s.Right()) return SplitMode::kNinePiece;
  if (s.Left() < s.Right()) return SplitMode::kThreeBand;
  return SplitMode::kPlain;
}

// The state image drawn when a state's own is missing.
constexpr int kFallback[TVellPngButton::kStateCount] = {-1, -1, 0, 0, 2, 1};

}  // namespace

PngPtr TVellPngButton::StateImageFrom(TPngImage* strip, int index) {
  PngPtr frame = GetPngFrame(strip, state_count_, index);
  if (!frame) return nullptr;
  const TVellPadding& s = *split_;
  switch (ModeOf(s)) {
    case SplitMode::kNinePiece: {
      NinePieces pieces;
      if (!SplitPngNineSlice(frame.get(), {s.Left(), s.Top()}, {s.Right(), s.Bottom()},
                             kNoTintColor, 255, pieces))
        return nullptr;
      // Null unless the button exceeds the corners by at least a pixel both ways, so a very small
      // button gets no image for this state.
      return ComposePngNineSlice(Width(), Height(), Refs(pieces));
    }
    case SplitMode::kThreeBand:
      return StretchPngHorzTiled(frame.get(), s.Left(), s.Right(), Width(), kNoTintColor, 255);
    case SplitMode::kPlain:
      break;
  }
  // In plain mode frame 0 sets the button's size: a 300 x 25 strip of four frames makes it 75 x
  // 25. Later frames leave the bounds alone.
  if (index == 0 && (frame->Width() != Width() || frame->Height() != Height()))
    SetBounds(Left(), Top(), frame->Width(), frame->Height());
  return frame;
}

void TVellPngButton::RebuildStateImages() {
  for (auto& image : states_) image.reset();
  // The old frames are already dropped here, so an empty main image or a count of zero leaves
  // StateImage nothing to return.
  if (img_button_->Empty() || state_count_ <= 0) return;
  TPngImage* strip =
      changed_state_ && !img_change_->Empty() ? img_change_.get() : img_button_.get();
  for (int i = 0; i < state_count_ && i < kStateCount; ++i) states_[i] = StateImageFrom(strip, i);
  // Three-band stretching changes only the width, so the button takes its height from the frame.
  if (ModeOf(*split_) == SplitMode::kThreeBand && states_[0] && states_[0]->Height() != Height())
    SetHeight(states_[0]->Height());
}

const TPngImage* TVellPngButton::StateImage(TVellBtnStatus state) const {
  const int index = static_cast<int>(state);
  if (states_[index]) return states_[index].get();
  // Only one step is taken: with three frames, index 4 shows frame 2 and index 5 frame 1, but with
  // a single frame index 4 finds entry 2 empty and gives null.
  const int fallback = kFallback[index];
  return fallback >= 0 ? states_[fallback].get() : nullptr;
}

void TVellPngButton::Paint() {
  TCanvas& canvas = GetBufferCanvas();
  if (Designing()) {
    canvas.FillRect(ClientRect(), 255);
    canvas.font() = Font()->Gdi();
    canvas.TextOut(0, 0, Caption().empty() ? base::String(u"Vellpngbutton") : Caption());
    TVellGraphicControl::Paint();
    return;
  }
  PrepareBackBuffer();
  if (OnBeforeDraw) OnBeforeDraw(this, canvas);
  if (const TPngImage* image = StateImage(status_)) canvas.StretchDraw(ClientRect(), *image);
  // Must come before DrawCaption, which reads the glyph_right_ set here.
  DrawGlyph(canvas);
  DrawCaption(canvas);
  if (OnAfterDraw) OnAfterDraw(this, canvas);
  TVellGraphicControl::Paint();
}

void TVellPngButton::DrawGlyph(TCanvas& canvas) {
  // Reset ahead of the early return, so DrawCaption does not see a position from an earlier paint;
  // -1 means no glyph was drawn.
  glyph_right_ = -1;
  glyph_rect_ = {};
  const bool pressed = status_ == TVellBtnStatus::bsDown;
  // A left glyph moves down a pixel only on a pressed tab button; the other layouts use press,
  // which applies to any button.
  const int tab_press = button_tab_ && pressed ? 1 : 0;
  if (graph_->Empty()) {
    if (!img_list_ || ImgIndex == -1 || layout_ != TVellLayout::vlGlphyLeft) return;
    const int x = graph_left_fix_ + 2;
    glyph_right_ = x + img_list_->Width();
    const int y = (Height() - img_list_->Height()) / 2 + graph_top_fix_ + tab_press;
    img_list_->Draw(canvas, x, y, ImgIndex, true);
    glyph_rect_ = {x, y, glyph_right_, y + img_list_->Height()};
    return;
  }
  const int gw = graph_->Width(), gh = graph_->Height();
  const int press = pressed ? 1 : 0;
  Rect r;
  switch (layout_) {
    case TVellLayout::vlGlphyLeft:
      r.left = graph_left_fix_ + 2;
      r.top = (Height() - gh) / 2 + graph_top_fix_ + tab_press;
      r.right = r.left + gw, r.bottom = r.top + gh;
      break;
    case TVellLayout::vlGlphyTop:
      r.left = (Width() - gw) / 2 + graph_left_fix_;
      r.top = graph_top_fix_ + 2 + press;
      r.right = r.left + gw, r.bottom = r.top + gh;
      break;
    case TVellLayout::vlGlphyRight:
      r.right = Width() + graph_left_fix_ - 2;
      r.left = r.right - gw;
      r.top = (Height() - gh) / 2 + graph_top_fix_ + press;
      r.bottom = r.top + gh;
      break;
    case TVellLayout::vlGlphyBottom:
      r.left = (Width() - gw) / 2 + graph_left_fix_;
      r.right = r.left + gw;
      r.bottom = Height() + graph_top_fix_ - 2;
      r.top = r.bottom - gh + press;
      break;
  }
  glyph_right_ = r.right;
  glyph_rect_ = r;
  canvas.StretchDraw(r, *graph_);
}

void TVellPngButton::DrawCaption(TCanvas& canvas) {
  caption_rect_ = {};
  if (Caption().empty()) return;
  canvas.brush().style = gdi::BrushStyle::kClear;
  canvas.font() = StateFont(status_)->Gdi();
  const gdi::Size extent = canvas.TextExtent(Caption());
  int left =
      only_caption_left_fix_ ? caption_left_fix_ : (Width() - extent.cx) / 2 + caption_left_fix_;
  // With a width of 100, a 40-pixel caption and no offset, left is 30; a left glyph ending at 40
  // pushes it to 42.
  if (layout_ == TVellLayout::vlGlphyLeft && !only_caption_left_fix_ && glyph_right_ != -1 &&
      glyph_right_ + 2 >= left)
    left = glyph_right_ + 2;
  caption_clipped_ = left <= 0;
  // A caption 80 wide on a button 60 wide would centre at -10; it starts at 6 instead, and the
  // limit below ends it at 58.
  if (caption_clipped_) left = 6;
  int right = left + extent.cx;
  if (right > Width() - 2) {
    right = Width() - 2;
    caption_clipped_ = true;
  }
  const int top = (Height() - extent.cy) / 2 + caption_top_fix_;
  Rect r{left, top, right, std::min(top + extent.cy, Height() - 2)};
  caption_rect_ = r;
  canvas.DrawText(Caption(), r, gdi::DT_END_ELLIPSIS | gdi::DT_LEFT);
}

}  // namespace vt::skin
