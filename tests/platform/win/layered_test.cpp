/*
 * Checks layered windows and the paint cycle against the fake backend: a test makes windows
 * through the Win32-style calls, then reads what the backend holds for them through hb_->Native.
 * Image builds a plain-coloured source in which single pixels are marked, so one lookup tells
 * whether offset, key colour or alpha came through. The fixture records messages, and Clear drops
 * those of the set-up so that later counts cover just the step under test. Painting waits until
 * pending messages are processed, so a test pumps before it looks at painted pixels.
 */
#include <cstddef>  // surface.h uses size_t without including it

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinLayered = WinTest;

gdi::Surface Image(int w, int h, uint32_t argb) {
  gdi::Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, argb);
  return s;
}

TEST_F(WinLayered, PushPlacesSizesAndShowsTheImage) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, WS_EX_LAYERED, Rect(0, 0, 10, 10));
  // The colour is premultiplied, as per-pixel blending expects: no channel exceeds the alpha of
  // 0x80.
  gdi::Surface img = Image(40, 30, 0x80402010);
  img.SetPixel(5, 6, 0xFF00FF00);
  POINT dst{200, 100}, src{0, 0};
  SIZE size{40, 30};
  // Constant alpha 200 and per-pixel alpha are asked for together. They must be kept apart: the
  // backend reports 200 for the window while the pixels stay as pushed, not scaled by 200/255.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
  Clear();
  ASSERT_TRUE(UpdateLayeredWindow(h, &dst, &size, &img, &src, 0, &blend, ULW_ALPHA));
  const auto* n = hb_->Native(h);
  // The push moves and sizes in one call: 200 + 40 = 240 and 100 + 30 = 130.
  EXPECT_EQ(n->bounds, Rect(200, 100, 240, 130));
  EXPECT_EQ(n->alpha, 200);
  EXPECT_TRUE(n->per_pixel);
  EXPECT_EQ(n->image.Pixel(5, 6), 0xFF00FF00u);
  EXPECT_EQ(n->image.Pixel(0, 0), 0x80402010u);
  // The size goes from 10x10 to 40x30 in a single step, so there is one WM_SIZE.
  EXPECT_EQ(Got({WM_SIZE}).size(), 1u);
  // Layered windows fed this way never paint.
  ProcessPendingMessages();
  EXPECT_TRUE(Got({WM_PAINT, WM_NCPAINT}).empty());
}

TEST_F(WinLayered, PushTakesTheSourceOffsetAndKeyColour) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, WS_EX_LAYERED, Rect(0, 0, 10, 10));
  gdi::Surface img = Image(8, 8, 0xFF112233);
  img.SetPixel(3, 3, 0xFFFF00FF);
  // Copying starts at source pixel (2, 2), so the marked pixel at (3, 3) lands at (1, 1) of the
  // window's image.
  POINT src{2, 2};
  SIZE size{4, 4};
  // COLORREF is 0x00BBGGRR: magenta.
  ASSERT_TRUE(
      UpdateLayeredWindow(h, nullptr, &size, &img, &src, 0x00FF00FF, nullptr, ULW_COLORKEY));
  const auto* n = hb_->Native(h);
  EXPECT_EQ(n->image.Width(), 4);
  // A pixel of the key colour is stored as fully transparent, alpha and colour both zero; its
  // neighbours keep their opaque colour.
  EXPECT_EQ(n->image.Pixel(1, 1), 0u);
  EXPECT_EQ(n->image.Pixel(0, 0), 0xFF112233u);
  // Without a blend function there is neither per-pixel nor constant alpha, so the window counts
  // as opaque at 255.
  EXPECT_FALSE(n->per_pixel);
  EXPECT_EQ(n->alpha, 255);
}

TEST_F(WinLayered, PushIsRefusedWhereWindowsRefusesIt) {
  gdi::Surface img = Image(4, 4, 0xFFFFFFFF);
  SIZE size{4, 4};
  HWND plain = Popup(Rect(0, 0, 4, 4));
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, &size, &img, nullptr, 0, nullptr, 0));
  HWND faded = Make(WS_POPUP, WS_EX_LAYERED, Rect(0, 0, 4, 4));
  // Once a window has taken its alpha this way, pushed images are refused for it; the two ways of
  // feeding a layered window exclude each other.
  SetLayeredWindowAttributes(faded, 0, 128, LWA_ALPHA);
  EXPECT_FALSE(UpdateLayeredWindow(faded, nullptr, &size, &img, nullptr, 0, nullptr, 0));
  HWND fresh = Make(WS_POPUP, WS_EX_LAYERED, Rect(0, 0, 4, 4));
  POINT dst{5, 5};
  // A position alone is not enough for a window that has had no image yet.
  EXPECT_FALSE(UpdateLayeredWindow(fresh, &dst, nullptr, nullptr, nullptr, 0, nullptr, 0));
}

TEST_F(WinLayered, ConstantAlphaWindowPaintsAndShowsWithItsAlpha) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, Rect(0, 0, 20, 20));
  SetWindowLong(h, GWL_EXSTYLE, WS_EX_LAYERED);
  // Gets the first paint out of the way, so that the WM_PAINT counted below comes after the
  // attributes are set.
  ProcessPendingMessages();
  Clear();
  EXPECT_TRUE(SetLayeredWindowAttributes(h, 0, 0, LWA_ALPHA));
  ProcessPendingMessages();
  // Alpha 0 makes the window invisible on screen, yet it still paints once.
  EXPECT_EQ(Sequence(h, {WM_PAINT}).size(), 1u);
  EXPECT_EQ(hb_->Native(h)->alpha, 0);
  SetLayeredWindowAttributes(h, 0, 130, LWA_ALPHA);
  // A new alpha reaches the backend at once, with no pump in between.
  EXPECT_EQ(hb_->Native(h)->alpha, 130);
  EXPECT_EQ(hb_->Native(h)->image.Pixel(3, 3), 0xFFFFFFFFu);  // the default background
  // Dropping the layered style goes back to an opaque, painted window.
  SetWindowLong(h, GWL_EXSTYLE, 0);
  EXPECT_EQ(hb_->Native(h)->alpha, 255);
}

TEST_F(WinLayered, TransparentPixelsAndRegionsLetThePointerThrough) {
  HWND back = Popup(Rect(0, 0, 100, 100));
  HWND front = Make(WS_POPUP | WS_VISIBLE, WS_EX_LAYERED, Rect(0, 0, 100, 100));
  gdi::Surface img = Image(100, 100, 0xFF000000);
  for (int x = 0; x < 50; ++x) img.SetPixel(x, 10, 0);  // a transparent line
  SIZE size{100, 100};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(front, nullptr, &size, &img, nullptr, 0, &blend, ULW_ALPHA);
  EXPECT_EQ(WindowFromPoint(POINT{20, 10}), back);
  // Row 10 has alpha 0 for x below 50 and lets the point through to the window behind; row 11 is
  // opaque and stops it.
  EXPECT_EQ(WindowFromPoint(POINT{20, 11}), front);
  gdi::Region region(gdi::Rect{0, 0, 50, 100});
  SetWindowRgn(front, &region, TRUE);
  // The pixel at (70, 50) is opaque, but the region ends at x = 50, so the shape alone decides
  // here.
  EXPECT_EQ(WindowFromPoint(POINT{70, 50}), back);
  EXPECT_EQ(WindowFromPoint(POINT{30, 50}), front);
  ASSERT_TRUE(hb_->Native(front)->shape);
  EXPECT_EQ(hb_->Native(front)->shape->at(0), Rect(0, 0, 50, 100));
  SetWindowRgn(front, nullptr, TRUE);
  // A null region takes the shape away and the whole rectangle counts again.
  EXPECT_EQ(WindowFromPoint(POINT{70, 50}), front);
  Clear();
  // Real clicks follow the same rule as WindowFromPoint: row 10 is still transparent after the
  // region is gone.
  hb_->Click(20, 10);
  EXPECT_EQ(Got({WM_LBUTTONDOWN}).at(0).hwnd, back);
}

TEST_F(WinLayered, InvalidatedWindowsPaintOnceThroughBeginPaint) {
  RECT painted{};
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, Rect(0, 0, 50, 40), nullptr,
                [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m != WM_PAINT) return std::nullopt;
                  PAINTSTRUCT ps;
                  HDC dc = BeginPaint(self, &ps);
                  painted = ps.rcPaint;
                  // The surface has its own coordinates, so the context's origin is added to reach
                  // client pixel (5, 5).
                  dc->surface->SetPixel(dc->origin.x + 5, dc->origin.y + 5, 0xFF0000FF);
                  EndPaint(self, &ps);
                  return 0;
                });
  ProcessPendingMessages();
  EXPECT_EQ(painted, Rect(0, 0, 50, 40));
  RECT a = Rect(1, 2, 3, 4), b = Rect(10, 10, 20, 12);
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  Clear();
  ProcessPendingMessages();
  // A second pump shows that BeginPaint and EndPaint cleared the invalid area; otherwise another
  // WM_PAINT would come.
  ProcessPendingMessages();
  EXPECT_EQ(Sequence(h, {WM_PAINT}).size(), 1u);
  // Both rectangles were invalidated with erase FALSE, so no background message may come.
  EXPECT_TRUE(Got({WM_ERASEBKGND}).empty());
  // The two rectangles merge into their bounding box: left 1, top 2 from the first, right 20,
  // bottom 12 from the second.
  EXPECT_EQ(painted, Rect(1, 2, 20, 12));
  EXPECT_EQ(hb_->Native(h)->image.Pixel(5, 5), 0xFF0000FFu);
}

TEST_F(WinLayered, CanvasOfThePaintContextDrawsInClientCoordinatesInsideTheClip) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, Rect(0, 0, 12, 12), nullptr,
                [](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m != WM_PAINT) return std::nullopt;
                  PAINTSTRUCT ps;
                  auto canvas = CanvasFor(BeginPaint(self, &ps));
                  // The rectangle overshoots the client on all sides, so only the clip can keep
                  // red off the border.
                  canvas->FillRect(gdi::Rect{-5, -5, 50, 50}, 0x0000FF);  // red, as COLORREF
                  EndPaint(self, &ps);
                  return 0;
                });
  ProcessPendingMessages();
  // The image covers the whole 12x12 window. A border of one pixel leaves the client 1 to 10 on
  // both axes.
  const gdi::Surface& shown = hb_->Native(h)->image;
  EXPECT_EQ(shown.Pixel(1, 1), 0xFFFF0000u);    // client origin
  EXPECT_EQ(shown.Pixel(10, 10), 0xFFFF0000u);  // client's last pixel
  EXPECT_NE(shown.Pixel(0, 0), 0xFFFF0000u);    // the border is not the client's
  EXPECT_NE(shown.Pixel(11, 5), 0xFFFF0000u);
}

}  // namespace
}  // namespace vt::win::testing
