// The message box without its skin images: a plain opaque box with a caption band, a close
// cross and flat buttons, so that a box whose skin cannot be loaded still shows its texts and
// can be answered.
#include "ui/direct/message_box.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

namespace {

// The smallest box: the layout takes this size as the skin's form and grows from it for longer
// texts.
constexpr gdi::Size kBox{320, 150};
constexpr gdi::Size kClose{20, 20};
constexpr gdi::Size kButton{75, 23};

constexpr gdi::ColorRef kBody = gdi::MakeRgb(250, 250, 250);
constexpr gdi::ColorRef kBand = gdi::MakeRgb(228, 228, 228);
constexpr gdi::ColorRef kEdge = gdi::MakeRgb(128, 128, 128);
constexpr gdi::ColorRef kFace = gdi::MakeRgb(225, 225, 225);
constexpr gdi::ColorRef kFaceHot = gdi::MakeRgb(229, 241, 251);
constexpr gdi::ColorRef kFaceDown = gdi::MakeRgb(204, 228, 247);
constexpr gdi::ColorRef kAccent = gdi::MakeRgb(0, 120, 215);
constexpr gdi::ColorRef kCloseHot = gdi::MakeRgb(232, 17, 35);
constexpr gdi::ColorRef kCross = gdi::MakeRgb(64, 64, 64);
constexpr gdi::ColorRef kWhite = gdi::MakeRgb(255, 255, 255);

void Frame(TCanvas& canvas, const gdi::Rect& r, gdi::ColorRef colour) {
  // `FrameRect` draws its one pixel border with the brush and not the pen, so the brush has to be
  // set here.
  canvas.brush().style = gdi::BrushStyle::kSolid;
  canvas.brush().color = colour;
  canvas.FrameRect(r);
}

}  // namespace

void TVellMessageBox::SizeFallbackSkin() {
  // Puts fixed sizes where the image sizes would stand, so `LayoutMessageBox` works the same for
  // both looks. It has to run before the layout; a later box with its images present overwrites
  // these values.
  skin_.form = kBox;
  skin_.close_frame = kClose;
  skin_.btn_frame = kButton;
}

bool TVellMessageBox::ComposeFallbackBody() {
  const int aw = skin_.alpha_width;
  // A margin that leaves no body makes the build fail. With a margin of 8, a box of 320 by 150 has
  // its body from 8, 8 to 312, 142.
  if (layout_.width <= 2 * aw || layout_.height <= 2 * aw) return false;
  message_.SetSize(layout_.width, layout_.height);
  skin::ClearBitmap32(&message_);
  TCanvas& c = message_.Canvas();
  const gdi::Rect body{aw, aw, layout_.width - aw, layout_.height - aw};
  // The band covers the top of the body, and the edge comes last so that neither fill hides it.
  c.FillRect(body, kBody);
  c.FillRect({body.left, body.top, body.right, body.top + skin_.caption_height}, kBand);
  Frame(c, body, kEdge);
  return true;
}

void TVellMessageBox::DrawFallbackClose(const TPartState& state) {
  // Drawn on the working copy, so the highlight is gone at the next `Show`.
  TCanvas& c = work_.Canvas();
  const gdi::Rect& r = layout_.close;
  // In the normal state nothing is filled and the caption band stays visible behind the cross.
  if (state.hot || state.down) c.FillRect(r, state.down ? kEdge : kCloseHot);
  c.pen().color = state.hot || state.down ? kWhite : kCross;
  c.pen().width = 1;
  for (int i = 0; i < 2; ++i) {  // a cross two pixels thick
    // `LineTo` leaves out its end point, hence the uneven offsets. In a 20 pixel square at 0 the
    // first stroke runs from 5, 5 to 14, 14 and the second from 14, 5 back to 5, 14. The second
    // pass repeats both one pixel to the right.
    c.MoveTo(r.left + 5 + i, r.top + 5);
    c.LineTo(r.right - 5 + i, r.bottom - 5);
    c.MoveTo(r.right - 6 + i, r.top + 5);
    c.LineTo(r.left + 4 + i, r.bottom - 5);
  }
}

void TVellMessageBox::DrawFallbackButton(const TPartState& state, const gdi::Rect& rect) {
  TCanvas& c = work_.Canvas();
  // Pressed wins over hot. Focus does not change the face, just the border.
  c.FillRect(rect, state.down ? kFaceDown : state.hot ? kFaceHot : kFace);
  const bool marked = state.down || state.hot || state.focused;
  Frame(c, rect, marked ? kAccent : kEdge);
  // A second frame one pixel further in gives the focused button a border two pixels thick, which
  // tells it from a hot one.
  if (state.focused)
    Frame(c, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, kAccent);
}

}  // namespace vt::direct
