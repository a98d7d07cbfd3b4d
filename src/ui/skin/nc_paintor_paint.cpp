// The painter's composition: caption band, caption buttons, border and title into the frame
// bitmap, the client background, and the copy onto the window.
#include <cmath>

#include "platform/win/window.h"
#include "ui/skin/nc_paintor.h"

namespace vt::skin {

using namespace classlib;
using namespace win;

namespace {

// nearbyint rounds a half to the even neighbour: 5 gives 2, 7 gives 4, and a negative space of -3
// gives -2.
int HalfRound(int space) {
  return static_cast<int>(std::nearbyint(space / 2.0));
}

void StretchInto(TBitmap* bitmap, const TPngImage* png, const Rect& r) {
  // A target smaller than the margins yields rectangles whose right or bottom lies before their
  // left or top; such pieces are skipped.
  if (png && !png->Empty() && r.right >= r.left && r.bottom >= r.top)
    bitmap->Canvas().StretchDraw(r, *png);
}

}  // namespace

// The margins cut the source image and keep their sizes in the target. With margins of 8 and a 100
// by 40 rect at (10,20), the top piece gets (8,0)-(92,8) and lands at (18,20)-(102,28). When the
// split fails nothing is drawn.
void DrawPngNineStretch(TBitmap* bitmap, TPngImage* png, const TVellPadding& m, const Rect& rect) {
  if (!png || png->Empty()) return;
  const int L = m.Left(), T = m.Top(), R = m.Right(), B = m.Bottom();
  if (!L && !T && !R && !B) return StretchInto(bitmap, png, rect);
  NinePieces n;
  if (!SplitPngNineSlice(png, {L, T}, {png->Width() - R, png->Height() - B}, kNoTintColor, 255, n))
    return;
  const int w = rect.Width(), h = rect.Height();
  const struct {
    const PngPtr& piece;
    Rect at;
  } parts[] = {
      {n.top_left, {0, 0, L, T}},
      {n.left, {0, T, L, h - B}},
      {n.bottom_left, {0, h - B, L, h}},
      {n.bottom, {L, h - B, w - R, h}},
      {n.bottom_right, {w - R, h - B, w, h}},
      {n.right, {w - R, T, w, h - B}},
      {n.top_right, {w - R, 0, w, T}},
      {n.top, {L, 0, w - R, T}},
      {n.centre, {L, T, w - R, h - B}},
  };
  for (const auto& p : parts) StretchInto(bitmap, p.piece.get(), p.at.Offset(rect.left, rect.top));
}

// The steps depend on one another: the band goes into rects_[0] for HitTest, LayoutButtons sets
// the rectangles DrawButtons fills, and DrawTitle starts from the logo's right edge, so it must
// follow the layout. The window itself is not drawn on here.
void TVellCoustomPaintor::PaintFrame(TMessage&) {
  if (!form_ || !resource_ || !form_->HandleAllocated()) return;
  RECT window;
  GetWindowRect(form_->Handle(), &window);
  const Rect f = FrameWidths();
  const Rect band{f.left, f.top, window.Width() - f.right, f.top + CaptionHeight()};
  rects_[0] = band;
  if (!frame_) frame_ = std::make_unique<TBitmap>();
  if (frame_->Width() != window.Width() || frame_->Height() != window.Height())
    frame_->SetSize(window.Width(), window.Height());
  if (ShowCaption) {
    DrawCaption(band);
    LayoutButtons(band);
    DrawButtons();
  }
  if (ShowBorder && !Maximized() && (f.left || f.top || f.right || f.bottom)) DrawBorder();
  if (ShowCaption) DrawTitle(band);
  SetBitmapAlphaOpaque(frame_.get());
}

void TVellCoustomPaintor::DrawCaption(const Rect& band) {
  const TVellFormSkin* layer = resource_->LayerSkin();
  TVellFormCaption* caption = resource_->FormCaption();
  // The layered skin wins, then the caption image, then the solid colour. An active skin without a
  // caption part falls through to the other two.
  if (layer->Active && layer->CaptionPart()) {
    frame_->Canvas().StretchDraw(band, *layer->CaptionPart());
  } else if (!caption->ImgBkgr()->Empty()) {
    DrawPngNineStretch(frame_.get(), caption->ImgBkgr(), *caption->ImgSplit(), band);
  } else {
    StretchInto(frame_.get(), caption->Solid(), band);
  }
}

void TVellCoustomPaintor::LayoutButtons(const Rect& band) {
  // Buttons run leftwards from the right end of the band, highest index first. With band.right
  // 800, BtnRightFix 4 and two buttons 30 wide, they take 766-796 and 736-766. A hidden or
  // pictureless one takes no room, and its rectangle stays as it was.
  int x = band.right - resource_->BtnRightFix;
  for (int i = kNcBtnCount - 1; i >= 2; --i) {
    const TPngImage* frame = resource_->Button(static_cast<TVellNcBtnEnum>(i))->GetFrame(0);
    if (!show_btns_.Contains(static_cast<TVellNcBtnEnum>(i)) || !frame) continue;
    const int top = HalfRound(band.Height() - frame->Height()) + resource_->BtnTopFix + band.top;
    rects_[i] = Rect{x - frame->Width(), top, x, top + frame->Height()};
    x = rects_[i].left;
  }
  // The logo is placed from the left even when hidden or of size 0, because DrawTitle measures
  // from its right edge.
  const nc::TVellFormLogo* logo = resource_->FormLogo();
  const gdi::Size s = logo->Size();
  const int left = logo->Left + band.left;
  const int top = HalfRound(band.Height() - s.cy) + logo->Top + band.top;
  rects_[1] = Rect{left, top, left + s.cx, top + s.cy};
}

void TVellCoustomPaintor::DrawButtons() {
  const bool down = GetKeyState(VK_LBUTTON) < 0;
  for (int i = 1; i < kNcBtnCount; ++i) {
    const auto id = static_cast<TVellNcBtnEnum>(i);
    if (!show_btns_.Contains(id)) continue;
    // 0 is normal, 1 lit, 2 held down, and 10 more selects the restore pictures: a lit, held
    // maximise button on a maximised window asks for 12. The key is read live, not from pressed_.
    int state = kNcBtnHitCodes[i] != hot_ ? 0 : down ? 2 : 1;
    if (id == TVellNcBtnEnum::vnbMaximize && Maximized()) state += 10;
    StretchInto(frame_.get(), resource_->Button(id)->GetFrame(state), rects_[i]);
    if (OnAfterDrawBtn) OnAfterDrawBtn(this, id, frame_->Canvas(), rects_[i]);
  }
}

void TVellCoustomPaintor::DrawBorder() {
  const TVellFormBorder* b = resource_->FormBorder();
  const int W = frame_->Width(), H = frame_->Height();
  const int L = b->Left, T = b->Top, R = b->Right, B = b->Bottom;
  // Indexed like the pieces from MakePieces; the two orders must stay the same. The centre, piece
  // 8, is left out.
  const Rect at[8] = {{0, 0, L, T},         {L, 0, W - R, T},     {W - R, 0, W, T},
                      {W - R, T, W, H - B}, {W - R, H - B, W, H}, {0, H - B, L, H},
                      {L, H - B, W - R, H}, {0, T, L, H - B}};
  for (int i : {7, 5, 6, 4, 3, 2, 1, 0}) StretchInto(frame_.get(), b->Piece(i), at[i]);
}

void TVellCoustomPaintor::DrawTitle(const Rect& band) {
  TVellFormCaption* caption = resource_->FormCaption();
  base::String text = form_->Caption();
  if (text.empty()) text = caption->Text;
  title_rect_ = {};
  if (text.empty()) return;
  TCanvas& c = frame_->Canvas();
  c.font() = caption->Font()->Gdi();
  const gdi::Size s = c.TextExtent(text);
  // A logo ending at 20 and a TextLeftFix of 6 put the text at 26.
  const int left = caption->TextLeftFix + rects_[1].right;
  const int top = HalfRound(band.Height() - s.cy) + band.top + caption->TextTopFix;
  title_rect_ = Rect{left, top, left + s.cx + 2, top + s.cy};
  c.brush().style = gdi::BrushStyle::kClear;
  c.TextOut(left, top, text);
}

void TVellCoustomPaintor::PaintClient(TMessage&) {
  const TVellFormSkin* layer = resource_ ? resource_->LayerSkin() : nullptr;
  TVellFormClient* client = resource_ ? resource_->FormClient() : nullptr;
  const bool layered = layer && layer->Active;
  if (!ShowClient || !client || (client->ImgBkgr()->Empty() && !layered)) return;
  // Tells HookedProc and CopyClient that the painter does the erasing. It is set before the size
  // test because a reused bitmap must still be copied.
  pass_on_ = false;
  RECT r;
  GetClientRect(form_->Handle(), &r);
  if (client_ && client_->Width() == r.Width() && client_->Height() == r.Height()) return;
  if (!client_) client_ = std::make_unique<TBitmap>();
  client_->SetSize(r.Width(), r.Height());
  if (layered && layer->ClientPart())
    client_->Canvas().StretchDraw(r, *layer->ClientPart());
  else
    DrawPngNineStretch(client_.get(), client->ImgBkgr(), *client->ImgSplit(), r);
}

// This window layer hands out no update region: the frame always goes through the window DC.
void TVellCoustomPaintor::CopyFrame(const TMessage&, bool whole) {
  if (!frame_ || !form_ || !form_->HandleAllocated()) return;
  const HWND h = form_->Handle();
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  std::unique_ptr<gdi::Canvas> canvas = CanvasFor(dc);
  const gdi::Surface& src = frame_->Surface();
  const int W = frame_->Width(), H = frame_->Height();
  // The widths CalcFrame last applied, so the strips end where the window's client area begins.
  const Rect f = frame_widths_;
  if (whole) {
    canvas->ExcludeClipRect(ClientInWindow());
    canvas->BitBlt(0, 0, W, H, src, 0, 0);
  } else {
    // With an 808 by 638 window, a caption of 30 and borders of 4, the top strip is 34 high, the
    // side strips run 604 down from there and the bottom one starts at 634. Maximised, only the
    // top strip is copied.
    const int top = CaptionHeight() + f.top;
    canvas->BitBlt(0, 0, W, top, src, 0, 0);
    if (!Maximized()) {
      canvas->BitBlt(0, top, f.left, H - top, src, 0, top);
      canvas->BitBlt(W - f.right, top, f.right, H - top, src, W - f.right, top);
      canvas->BitBlt(0, H - f.bottom, W, f.bottom, src, 0, H - f.bottom);
    }
  }
  // The canvas draws on dc, so it has to go before the DC is released.
  canvas.reset();
  ReleaseDC(h, dc);
}

void TVellNcPaintor::PaintFrame(TMessage& message) {
  TVellCoustomPaintor::PaintFrame(message);
  CopyFrame(message, false);
}

void TVellNcPaintor::PaintClient(TMessage& message) {
  TVellCoustomPaintor::PaintClient(message);
  CopyClient(message);
}

void TVellCoustomPaintor::CopyClient(TMessage& message) {
  if (pass_on_ || !ClientBitmap()) return;
  if (auto dc = reinterpret_cast<HDC>(message.WParam)) {
    std::unique_ptr<gdi::Canvas> canvas = CanvasFor(dc);
    const Rect r{0, 0, ClientBitmap()->Width(), ClientBitmap()->Height()};
    canvas->StretchBlt(r, ClientBitmap()->Surface(), r);
  }
  // Nonzero reports the background as erased.
  message.Result = 1;
}

}  // namespace vt::skin
