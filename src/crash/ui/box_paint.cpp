// The exception box's painting: its owner-drawn buttons and icon, and the separator and link
// along its bottom.
#include <thread>

#include "crash/ui/box_colors.h"
#include "crash/ui/exception_box.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/draw.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

// Lies above ShadeColor's limit of 14, so the button faces drawn here do get their shade.
constexpr int kDisplayBits = 32;
constexpr char16_t kLinkText[] = u"Vell Tarvik crash report";

gdi::ColorRef Face() { return gdi::GetSysColor(gdi::COLOR_BTNFACE); }
gdi::ColorRef Dark() { return gdi::GetSysColor(gdi::COLOR_3DDKSHADOW); }

// 0x00RRGGBB of a COLORREF and back.
uint32_t ToRgb(gdi::ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
// Swapping red and blue twice restores the value, so one function serves both directions.
gdi::ColorRef ToColorRef(uint32_t rgb) { return ToRgb(rgb); }

// Reads back what is already on the canvas and mixes each pixel into it, so the background must be
// painted first. The top byte of an image pixel is its alpha.
void BlendImage(gdi::Canvas& canvas, const BoxImage& image, int x0, int y0) {
  for (int y = 0; y < image.side; ++y)
    for (int x = 0; x < image.side; ++x) {
      const uint32_t p = image.pixels[y * image.side + x];
      const gdi::ColorRef under = canvas.GetPixel(x0 + x, y0 + y);
      // Without a readable pixel underneath there is nothing to blend with.
      if (under == gdi::kInvalidColor) continue;
      canvas.SetPixel(x0 + x, y0 + y, ToColorRef(AlphaOver(ToRgb(under), p & 0xFFFFFF, static_cast<uint8_t>(p >> 24))));
    }
}

void Blit(HDC dc, const RECT& rect, const gdi::Surface& face) {
  auto canvas = CanvasFor(dc);
  canvas->BitBlt(rect.left, rect.top, face.Width(), face.Height(), face, 0, 0);
}

}  // namespace

// Routes a draw request to the icon or to a button. Control ids are 100 plus the button code, so
// 103 is kBtnShow; other ids are ignored.
void ExceptionBox::DrawItem(const DRAWITEMSTRUCT& item) {
  if (item.hwndItem == icon_) {
    PaintIcon(item.hDC);
    return;
  }
  const int code = static_cast<int>(item.CtlID) - 100;
  if (code < 0 || code >= kBtnCount) return;
  if (item.itemAction == ODA_FOCUS) {
    // Moving the focus off the button that counts down cancels the countdown, but not while the
    // box is still being laid out. A running countdown must imply a valid auto_button, since that
    // value indexes buttons_.
    if (countdown_start_ && layout_done_ && GetFocus() != buttons_[plan_.auto_button]) StopCountdown();
    if (FlatButtons()) {
      // The animation paints the whole face itself, so the normal painting is skipped.
      AnimateFocus(code, (item.itemState & ODS_FOCUS) != 0);
      return;
    }
  }
  PaintButton(code, item.itemState, item.hDC, item.rcItem);
}

void ExceptionBox::PaintButton(int code, UINT state, HDC dc, const RECT& rect) {
  const bool disabled = (state & ODS_DISABLED) != 0;
  gdi::ColorRef face = ShadeColor(Face(), kButtonShade, disabled, kDisplayBits);
  gdi::ColorRef text = 0;
  // These are the colours on which AnimateFocus ends, so a later repaint causes no jump.
  if (FlatButtons() && (state & ODS_FOCUS)) face = Dark(), text = 0xFFFFFF;
  // The button is composed off screen and copied in one go, which avoids showing half-drawn
  // layers.
  gdi::Surface out(rect.Width(), rect.Height());
  PaintFace(code, face, text, state, out);
  Blit(dc, rect, out);
}

// Paints in layers: face, picture, caption, countdown marker. Each layer covers or blends with the
// ones before, so their order must stay. PaintButton passes fixed colours, AnimateFocus those of a
// step in between.
void ExceptionBox::PaintFace(int code, gdi::ColorRef face, gdi::ColorRef text, UINT state, gdi::Surface& out) {
  gdi::Canvas canvas(out);
  const bool ugly = request_.facts.ugly_buttons;
  const bool disabled = (state & ODS_DISABLED) != 0;
  const RECT all{0, 0, out.Width(), out.Height()};
  if (ugly) {
    DrawFrameControl(canvas, all, DFC_BUTTON, DFCS_BUTTONPUSH | ((state & ODS_SELECTED) ? DFCS_PUSHED : 0));
    canvas.FillRect(all.Inflate(-2, -2), face);
    if (state & ODS_FOCUS) DrawFocusRect(canvas, all.Inflate(-3, -3));
  } else {
    canvas.FillRect(all, face);
  }
  const int image = code == kBtnContinue && plan_.continue_disabled ? kImgCantContinue : code;
  if (images_[image]) BlendImage(canvas, *images_[image], ugly ? 5 : 3, ugly ? 5 : 3);
  std::u16string caption = request_.captions[code].substr(0, 100);
  canvas.font() = text_font_;
  // A clear brush keeps the text from painting a box over the picture, or over the white copy of a
  // disabled caption.
  canvas.brush().style = gdi::BrushStyle::kClear;
  // Leaves room for the picture on the left. A window 35 wider than its caption, as the layout
  // makes it, gives x = 27 and 8 pixels free on the right.
  const int x = (out.Width() - canvas.TextExtent(caption).cx - 35) / 2 + 27;
  const int y = ugly ? 6 : 4;
  if (disabled) {
    canvas.font().color = 0xFFFFFF;
    // The white copy, one pixel down and right, goes first; the dark one drawn over it makes the
    // caption look engraved.
    canvas.TextOut(x + 1, y + 1, caption);
    canvas.font().color = Dark();
  } else {
    canvas.font().color = text;
  }
  canvas.TextOut(x, y, caption);
  if (code != plan_.auto_button || countdown_x_ < 0 || !countdown_start_) return;
  // The countdown marker, with three lines on each side fading into the face.
  const int inset = ugly ? 3 : 1;
  const gdi::ColorRef marker = ugly ? Dark() : Face();
  for (int k = -3; k <= 3; ++k) {
    const int n = k < 0 ? -k : k;
    const gdi::ColorRef c = n == 0 ? marker : BlendStep(marker, face, n * 2);
    canvas.FillRect(gdi::Rect{countdown_x_ + k, 2 * inset, countdown_x_ + k + 1, out.Height() - 2 * inset}, c);
  }
}

// Fades a flat button between its normal and focused colours in eight steps, drawing straight to
// the window's DC. It blocks the calling thread for seven pauses of at least 10 ms. Step 8 yields
// the target colours exactly.
void ExceptionBox::AnimateFocus(int code, bool focused) {
  HWND button = buttons_[code];
  RECT r;
  GetClientRect(button, &r);
  const gdi::ColorRef normal = ShadeColor(Face(), kButtonShade, false, kDisplayBits);
  const gdi::ColorRef from_face = focused ? normal : Dark(), to_face = focused ? Dark() : normal;
  const gdi::ColorRef from_text = focused ? 0 : 0xFFFFFF, to_text = focused ? 0xFFFFFF : 0;
  const UINT state = focused ? ODS_FOCUS : 0;
  for (int n = 1; n <= 8; ++n) {
    gdi::Surface out(r.Width(), r.Height());
    PaintFace(code, BlendStep(from_face, to_face, n), BlendStep(from_text, to_text, n), state, out);
    HDC dc = GetDC(button);
    Blit(dc, r, out);
    ReleaseDC(button, dc);
    if (n < 8) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ExceptionBox::PaintIcon(HDC dc) {
  if (!images_[kImgBig]) return;
  auto canvas = CanvasFor(dc);
  // Clears the old picture first; blending again over an earlier painting would make its
  // translucent edges denser.
  canvas->FillRect(gdi::Rect{0, 0, 32, 32}, Face());
  BlendImage(*canvas, *images_[kImgBig], 0, 0);
}

// Besides painting, this measures the link and stores link_x_ and link_width_, on which OverLink
// and TrackLink rely. BeginPaint and EndPaint must stay paired, or the window would keep asking to
// be painted.
void ExceptionBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  auto canvas = CanvasFor(dc);
  RECT client;
  GetClientRect(window_, &client);
  canvas->FillRect(client, Face());
  if (layout_.link_y >= 0) {
    const int link_y = layout_.link_y;
    const int length = client.Width() - 6;
    for (int x = 0; x < length; ++x)
      canvas->SetPixel(x, link_y + 5, GradientAt(Dark(), Face(), x, length));
    canvas->font() = link_font_;
    canvas->font().color = link_hot_ ? kLinkHotColor : Dark();
    canvas->brush().style = gdi::BrushStyle::kSolid;
    canvas->brush().color = Face();
    // The font has to be selected before this, as the extent depends on it.
    link_width_ = canvas->TextExtent(kLinkText).cx;
    link_x_ = client.Width() - link_width_ - 15;
    canvas->TextOut(link_x_, link_y, kLinkText);
  }
  EndPaint(window_, &ps);
}

bool ExceptionBox::OverLink(int x, int y) const {
  return layout_.link_y >= 0 && x > link_x_ && x < link_x_ + link_width_ && y > layout_.link_y &&
         y < layout_.link_y + 10;
}

// Repaints only when the pointer enters or leaves the link, not on each move. The new state is
// stored first because OnPaint picks the colour from it.
void ExceptionBox::TrackLink(int x, int y) {
  const bool hot = OverLink(x, y);
  if (hot == link_hot_) return;
  link_hot_ = hot;
  const RECT area{link_x_, layout_.link_y, link_x_ + link_width_, layout_.link_y + 12};
  // No erase is requested, since OnPaint fills the background itself.
  InvalidateRect(window_, &area, FALSE);
}

}  // namespace vt::crash
