// The painting of an assistant form: its background, panel, message and page strip, the frames
// of its edits and images, and its owner-drawn buttons and check boxes.
#include <algorithm>

#include "crash/ui/assistant.h"
#include "platform/gdi/system.h"
#include "platform/win/controls/draw.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

gdi::ColorRef Sys(int index) { return gdi::GetSysColor(index); }

// Channel 0 is red, 1 green and 2 blue, because a COLORREF keeps red in its low byte.
int Channel(gdi::ColorRef c, int k) { return (c >> (8 * k)) & 0xFF; }

// Every channel plus (or minus) `step`, clamped.
gdi::ColorRef AddPerChannel(gdi::ColorRef c, int step) {
  gdi::ColorRef out = 0;
  // Clamping before the shift keeps a channel from spilling into its neighbour: 0xF0 plus 32 gives
  // 0xFF, not a carry into the next byte.
  for (int k = 0; k < 3; ++k) out |= static_cast<gdi::ColorRef>(std::clamp(Channel(c, k) + step, 0, 255)) << (8 * k);
  return out;
}

// Text with a white one-pixel halo: the text in white at the eight neighbours, then itself.
void HaloText(gdi::Canvas& canvas, int x, int y, std::u16string_view text, gdi::ColorRef color) {
  // The clear brush keeps each of the nine draws from erasing the ones before it. The style and
  // the font colour stay changed on the canvas afterwards.
  canvas.brush().style = gdi::BrushStyle::kClear;
  canvas.font().color = 0xFFFFFF;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) canvas.TextOut(x + dx, y + dy, text);
  canvas.font().color = color;
  canvas.TextOut(x, y, text);
}

// Paints inward from `r`, one ring per pixel of thickness. Right and bottom are exclusive, so the
// last column is at right - 1; a thickness of 2 on 0..20 paints the rings 0..20 and 1..19.
void FrameBand(gdi::Canvas& canvas, const gdi::Rect& r, int thickness, gdi::ColorRef color) {
  for (int i = 0; i < thickness; ++i) {
    const gdi::Rect f = r.Inflate(-i, -i);
    canvas.FillRect({f.left, f.top, f.right, f.top + 1}, color);
    canvas.FillRect({f.left, f.bottom - 1, f.right, f.bottom}, color);
    canvas.FillRect({f.left, f.top, f.left + 1, f.bottom}, color);
    canvas.FillRect({f.right - 1, f.top, f.right, f.bottom}, color);
  }
}

// A check mark of two strokes, three pixels thick, inside `box`.
void CheckMark(gdi::Canvas& canvas, const gdi::Rect& box, gdi::ColorRef color) {
  // Heights are derived from the width too, so `box` must be square. A side of 20 gives the points
  // (4,10), (8,14) and (16,5) from its corner.
  const int s = box.Width();
  const int x0 = box.left + s / 5, y0 = box.top + s / 2;
  const int xm = box.left + s * 2 / 5, ym = box.top + s * 7 / 10;
  const int x1 = box.left + s * 4 / 5, y1 = box.top + s / 4;
  auto stroke = [&](int ax, int ay, int bx, int by) {
    // Stepping along the longer axis leaves no gaps in the stroke. In a tiny box both ends can
    // coincide, and max(n, 1) then avoids a division by zero.
    const int n = std::max(std::abs(bx - ax), std::abs(by - ay));
    for (int i = 0; i <= n; ++i) {
      const int x = ax + (bx - ax) * i / std::max(n, 1), y = ay + (by - ay) * i / std::max(n, 1);
      canvas.FillRect({x, y - 1, x + 1, y + 2}, color);
    }
  };
  stroke(x0, y0, xm, ym);
  stroke(xm, ym, x1, y1);
}

std::unique_ptr<gdi::Canvas> ItemCanvas(const DRAWITEMSTRUCT& item) {
  auto canvas = CanvasFor(item.hDC);
  canvas->font() = AssistantFonts().text;
  return canvas;
}

}  // namespace

// Shifts the colour by `delta`, but turns the other way when two or more channels would leave
// 0..255, so that the result still differs visibly from the input. 0xF0F0F0 lightened by 16 would
// reach 256 in all three channels and becomes 0xE0E0E0 instead.
gdi::ColorRef ColorShift(gdi::ColorRef color, int delta, bool lighter) {
  int clamped = 0;
  for (int k = 0; k < 3; ++k) {
    const int v = Channel(color, k) + (lighter ? delta : -delta);
    clamped += v > 255 || v < 0;
  }
  if (clamped >= 2) lighter = !lighter;
  return AddPerChannel(color, lighter ? delta : -delta);
}

// The button face moved halfway to white. The mask drops the bits that the shift brings in from
// the next channel, and the XOR yields 127 minus the half, so each channel becomes 128 plus its
// half: 0xC0 gives 0x60, then 0x1F, then 0xE0. No subtraction borrows across channels.
gdi::ColorRef AssistantLightColor() {
  return 0xFFFFFF - (((Sys(gdi::COLOR_BTNFACE) >> 1) & 0x7F7F7F) ^ 0x7F7F7F);
}

// The background covers the whole client area, so it has to come before the items, which paint
// their frames and pictures over it.
void TNVForm::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  auto canvas = CanvasFor(dc);
  PaintBackground(*canvas);
  for (const auto& item : items_) item->PaintOnForm(*canvas);
  EndPaint(window_, &ps);
}

void TNVForm::PaintBackground(gdi::Canvas& canvas) {
  const gdi::ColorRef face = Sys(gdi::COLOR_BTNFACE);
  const int w = client_width_, h = client_height_;
  canvas.FillRect({0, 0, w, h}, ColorShift(face, 8, true));
  // The panel ends 10 pixels above the Continue button, so that button must have its bounds before
  // the form is painted.
  const gdi::Rect panel{8, 25, w - 9, ContinueButton().Bounds().top - 10};
  canvas.FillRect(panel, face);
  FrameBand(canvas, panel, 2, ColorShift(face, 16, false));
  canvas.font() = AssistantFonts().message;
  HaloText(canvas, 11, 6, message_, Sys(gdi::COLOR_3DDKSHADOW));
  // Without a page count there is no strip, and the message is the last thing drawn.
  if (count_ < 1) return;
  // `index_` counts from 1. The box starts 7 pixels left of the current digit: with w = 400, three
  // pages and page 2, it spans 352..372 and the digits stand at 340, 359 and 378. A change to the
  // 19-pixel pitch must be made here and in the digits' x alike.
  const gdi::Rect box{w - (count_ - index_) * 19 - 29, 2, w - (count_ - index_) * 19 - 9, 22};
  FrameBand(canvas, box, 1, Sys(gdi::COLOR_BTNSHADOW));
  gdi::ColorRef line = Sys(gdi::COLOR_WINDOW);
  // Eighteen rows inside the frame, each 2 darker per channel than the one above; a white window
  // colour ends at 221.
  for (int y = box.top + 1; y < box.bottom - 1; ++y, line = AddPerChannel(line, -2))
    canvas.FillRect({box.left + 1, y, box.right - 1, y + 1}, line);
  for (int n = 1; n <= count_; ++n) {
    const int x = w - count_ * 19 - 3 + (n - 1) * 19;
    const std::u16string digit = base::FromUtf8(std::to_string(n));
    if (n == index_) {
      HaloText(canvas, x, 4, digit, Sys(gdi::COLOR_WINDOWTEXT));
    } else {
      canvas.font().color = Sys(gdi::COLOR_BTNSHADOW);
      canvas.TextOut(x, 4, digit);
    }
  }
}

void TNVEdit::PaintOnForm(gdi::Canvas& canvas) {
  // GetFocus returns null when no window of this thread has the focus, so without the test of
  // `window_` an edit that has no window yet would count as focused.
  const bool focused = window_ && GetFocus() == window_;
  if (!focused) {
    canvas.FillRect(bounds_, AssistantLightColor());
    return;
  }
  // Sunken: a shadow frame whose bottom and right edges are light, and the window colour
  // between it and the control.
  const gdi::Rect outer = bounds_;
  // The shadow goes round all four sides first; the two fills after it then turn the bottom and
  // right edges light, including the corners they share with the other edges.
  FrameBand(canvas, outer, 1, Sys(gdi::COLOR_BTNSHADOW));
  canvas.FillRect({outer.left, outer.bottom - 1, outer.right, outer.bottom}, Sys(gdi::COLOR_WINDOW));
  canvas.FillRect({outer.right - 1, outer.top, outer.right, outer.bottom}, Sys(gdi::COLOR_WINDOW));
  FrameBand(canvas, outer.Inflate(-1, -1), 1, Sys(gdi::COLOR_WINDOW));
}

void TNVImage::PaintOnForm(gdi::Canvas& canvas) {
  gdi::Rect r = bounds_;
  if (clickable_) {
    // The band is 2 pixels thick but the rectangle shrinks by 3, which leaves a one-pixel gap
    // where the form's background shows.
    FrameBand(canvas, r, 2, AssistantLightColor());
    r = r.Inflate(-3, -3);
  }
  if (!bitmap_) {
    canvas.FillRect(r, Sys(gdi::COLOR_BTNFACE));
    return;
  }
  if (border_) {
    FrameBand(canvas, r, 1, Sys(gdi::COLOR_WINDOWTEXT));
    r = r.Inflate(-1, -1);
  }
  // The picture is cropped to the rectangle, never scaled, and sits at the top left. The two fills
  // cover what it leaves free without overlapping: a 60x40 picture in 100x80 leaves a strip 40
  // wide at the right and one 60x40 below.
  const int bw = std::min(bitmap_->PixelWidth(), r.Width()), bh = std::min(bitmap_->PixelHeight(), r.Height());
  canvas.FillRect({r.left + bw, r.top, r.right, r.bottom}, Sys(gdi::COLOR_BTNFACE));
  canvas.FillRect({r.left, r.top + bh, r.left + bw, r.bottom}, Sys(gdi::COLOR_BTNFACE));
  if (bw <= 0 || bh <= 0) return;
  // The bitmap is painted into a surface of the cropped size first, so nothing beyond the
  // rectangle reaches the form.
  gdi::Surface picture(bw, bh);
  bitmap_->PaintTo(picture, 0, 0);
  canvas.BitBlt(r.left, r.top, bw, bh, picture, 0, 0);
}

// Paints one of three looks, with disabled taking precedence over focused, and then the caption on
// top. Each look chooses the text colour, and only the normal one asks for the halo.
void TNVButton::DrawOwnerItem(const DRAWITEMSTRUCT& item) {
  auto canvas = ItemCanvas(item);
  canvas->font() = AssistantFonts().caption;
  const gdi::Rect r{0, 0, item.rcItem.Width(), item.rcItem.Height()};
  const gdi::ColorRef face = Sys(gdi::COLOR_BTNFACE);
  // Per-channel darkening of the face's lines (COLORREF order): Continue turns green, Skip
  // blue, any other button red.
  gdi::ColorRef step = index_ == 0 ? 0x020102 : index_ == 1 ? 0x010202 : 0x020201;
  const int sr = Channel(step, 0), sg = Channel(step, 1), sb = Channel(step, 2);
  gdi::ColorRef text_color = Sys(gdi::COLOR_WINDOWTEXT);
  bool halo = false;
  if (item.itemState & ODS_DISABLED) {
    canvas->FillRect(r, face);
    canvas->FillRect(r.Inflate(-2, -2), ColorShift(face, 16, true));
    // The face darkened by 20 cannot be read on the lightened face; the shadow colour can.
    text_color = Sys(gdi::COLOR_BTNSHADOW);
  } else if (item.itemState & ODS_FOCUS) {
    canvas->FillRect(r, Sys(gdi::COLOR_WINDOWTEXT));
    int c[3] = {0, 0, 0};
    // Runs from a black bottom row upwards and leaves a 2-pixel border. A channel with step 2
    // gains 6 - 6 = 0 and one with step 1 gains 3, so on Continue only green rises: 0, 3, 6 and so
    // on.
    for (int y = r.bottom - 3; y >= r.top + 2; --y) {
      canvas->FillRect({r.left + 2, y, r.right - 2, y + 1},
                       static_cast<gdi::ColorRef>(std::clamp(c[0], 0, 255) | std::clamp(c[1], 0, 255) << 8 |
                                                  std::clamp(c[2], 0, 255) << 16));
      c[0] += 6 - 3 * sr, c[1] += 6 - 3 * sg, c[2] += 6 - 3 * sb;
    }
    // The ring begins 3 pixels in, so one line of the gradient stays visible between it and the
    // outer border.
    FrameBand(*canvas, r.Inflate(-3, -3), 2, Sys(gdi::COLOR_WINDOWTEXT));
    text_color = Sys(gdi::COLOR_WINDOW);
  } else {
    canvas->FillRect(r, Sys(gdi::COLOR_BTNSHADOW));
    canvas->FillRect(r.Inflate(-1, -1), face);
    int c[3] = {255, 255, 255};
    const gdi::Rect in = r.Inflate(-2, -2);
    for (int y = in.top, n = 0; y < in.bottom; ++y, ++n) {
      canvas->FillRect({in.left, y, in.right, y + 1},
                       static_cast<gdi::ColorRef>(std::clamp(c[0], 0, 255) | std::clamp(c[1], 0, 255) << 8 |
                                                  std::clamp(c[2], 0, 255) << 16));
      // The colour falls on every second row, which halves the slope. On Continue rows 0 and 1 are
      // white, rows 2 and 3 are (253, 254, 253), and row 20 is (235, 245, 235).
      if (n % 2 == 1) c[0] -= sr, c[1] -= sg, c[2] -= sb;
    }
    halo = true;
  }
  // The origin moves only after the face is painted, so a pressed button shifts its caption by one
  // pixel while its frame stays put.
  if (item.itemState & ODS_SELECTED) canvas->OffsetViewportOrg(1, 1);
  const std::u16string caption = Caption();
  const gdi::Size size = canvas->TextExtent(caption);
  const int x = (r.Width() - size.cx) / 2, y = (r.Height() - size.cy) / 2;
  canvas->brush().style = gdi::BrushStyle::kClear;
  if (halo) {
    HaloText(*canvas, x, y, caption, text_color);
  } else {
    canvas->font().color = text_color;
    canvas->TextOut(x, y, caption);
  }
}

void TNVCheckBox::DrawOwnerItem(const DRAWITEMSTRUCT& item) {
  auto canvas = ItemCanvas(item);
  const gdi::Rect r{0, 0, item.rcItem.Width(), item.rcItem.Height()};
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  canvas->FillRect(r, Sys(gdi::COLOR_BTNFACE));
  // The box is a square as high as the control, and the caption starts 4 pixels to its right.
  const gdi::Rect box{0, 0, r.Height(), r.Height()};
  canvas->FillRect(box, AssistantLightColor());
  // The pressed state is asked of the control itself. Pressed and disabled boxes both get the face
  // colour inside the light 2-pixel edge.
  const bool pressed = (SendMessage(item.hwndItem, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  canvas->FillRect(box.Inflate(-2, -2), pressed || disabled ? Sys(gdi::COLOR_BTNFACE) : Sys(gdi::COLOR_WINDOW));
  if (checked_)
    CheckMark(*canvas, box.Inflate(-2, -2), disabled ? Sys(gdi::COLOR_BTNSHADOW) : Sys(gdi::COLOR_WINDOWTEXT));
  const int x = box.right + 4;
  const gdi::Size size = canvas->TextExtent(caption_);
  const int y = (r.Height() - size.cy) / 2;
  canvas->brush().style = gdi::BrushStyle::kClear;
  if (disabled) {
    // A disabled caption looks engraved: a light copy one pixel down and right, then the
    // shadow-coloured text over it. The final TextOut below must come second.
    canvas->font().color = Sys(gdi::COLOR_WINDOW);
    canvas->TextOut(x + 1, y + 1, caption_);
    canvas->font().color = Sys(gdi::COLOR_BTNSHADOW);
  } else {
    canvas->font().color = Sys(gdi::COLOR_WINDOWTEXT);
  }
  canvas->TextOut(x, y, caption_);
  // The focus rectangle surrounds the caption only and stops at the control's right edge when the
  // caption is too long.
  if (item.itemState & ODS_FOCUS)
    DrawFocusRect(*canvas, RECT{x - 1, y, std::min(x + size.cx + 1, r.right), y + size.cy});
}

}  // namespace vt::crash
