/*
 * Drives a Canvas over a small Surface and then reads the surface's pixels directly, so drawing is
 * judged by its result and not by the canvas's own account. Coordinates given to drawing calls
 * pass through the viewport origin and the clip, and several tests compare these logical positions
 * with surface positions. Saved states form numbered levels, which the state tests restore by
 * number or from the top.
 */
#include "platform/gdi/canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace vt::gdi {
namespace {

constexpr ColorRef kRed = MakeRgb(255, 0, 0);
// What kRed leaves in a surface: 0xAARRGGBB with full alpha.
constexpr uint32_t kRedPixel = 0xFFFF0000;

// Compares the whole value, alpha included, so a red pixel with another alpha is not counted.
std::set<std::pair<int, int>> PixelsOf(const Surface& s, uint32_t value) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.Pixel(x, y) == value) out.insert({x, y});
  return out;
}

struct LineCase {
  Point from, to;
  std::set<std::pair<int, int>> drawn;
};

// Every drawing call tells the change handler once, after it has drawn; measuring and state
// changes do not.
TEST(CanvasChange, EachDrawingCallIsReportedOnceAfterItDrew) {
  Surface s(8, 8);
  Canvas c(s);
  std::vector<uint32_t> seen;  // the pixel at (0, 0) when each report came
  // Reading the pixel inside the handler proves the order: a report sent before the fill would
  // record 0 and not red.
  c.SetOnChange([&] { seen.push_back(s.Pixel(0, 0)); });
  c.FillRect({0, 0, 2, 2}, kRed);
  ASSERT_EQ(seen, std::vector<uint32_t>{kRedPixel});
  c.MoveTo(0, 0);
  c.LineTo(4, 0);
  c.Rectangle({0, 0, 4, 4});
  c.FrameRect({0, 0, 4, 4});
  c.SetPixel(1, 1, kRed);
  c.BitBlt(4, 4, 2, 2, s, 0, 0);
  c.StretchBlt({4, 4, 8, 8}, s, {0, 0, 2, 2});
  c.TextOut(0, 0, u"a");
  Rect r{0, 0, 8, 8};
  c.DrawText(u"a", r, DT_LEFT);
  // The nine are FillRect, LineTo, Rectangle, FrameRect, SetPixel, BitBlt, StretchBlt, TextOut and
  // DrawText; MoveTo only moves the pen.
  EXPECT_EQ(seen.size(), 9u);
  // With DT_CALCRECT the text is measured and not drawn, so no report is due.
  c.DrawText(u"a", r, DT_CALCRECT);
  c.TextExtent(u"abc");
  c.IntersectClipRect({0, 0, 4, 4});
  c.pen().color = 0;
  EXPECT_EQ(seen.size(), 9u);
}

TEST(CanvasLine, LeavesOutTheEndPixel) {
  // For (0, 0) to (5, 2) the row is 2x / 5 rounded: 0, 0.4, 0.8, 1.2 and 1.6 give 0, 0, 1, 1, 2. A
  // line from a point to itself draws nothing.
  const LineCase cases[] = {
      {{1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
      {{4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
      {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}}},
      {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const LineCase& c : cases) {
    Surface s(6, 6);
    Canvas canvas(s);
    canvas.pen().color = kRed;
    canvas.MoveTo(c.from.x, c.from.y);
    canvas.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(PixelsOf(s, kRedPixel), c.drawn)
        << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    // The pen moves to the end point although that pixel is not drawn; the next LineTo starts
    // there and draws it.
    EXPECT_EQ(canvas.PenPos(), c.to);
  }
}

TEST(CanvasLine, PolylineClosesWithoutGaps) {
  Surface s(5, 5);
  Canvas canvas(s);
  canvas.pen().color = kRed;
  canvas.MoveTo(0, 0);
  canvas.LineTo(3, 0);
  canvas.LineTo(3, 3);
  canvas.LineTo(0, 3);
  canvas.LineTo(0, 0);
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 12u);  // each corner once, nothing doubled or missed
}

TEST(CanvasRectangle, OutlineWithPenAndInteriorWithBrush) {
  Surface s(6, 6);
  Canvas canvas(s);
  canvas.pen().color = kRed;
  canvas.brush().color = MakeRgb(0, 0, 255);
  canvas.Rectangle({1, 1, 5, 4});
  EXPECT_EQ(s.Pixel(1, 1), kRedPixel);
  EXPECT_EQ(s.Pixel(4, 3), kRedPixel);
  EXPECT_EQ(s.Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(s.Pixel(3, 2), 0xFF0000FFu);
  EXPECT_EQ(s.Pixel(5, 4), 0u);
  // The rectangle covers 4 x 3 pixels and its interior 2 x 1, which leaves 12 - 2 = 10 for the
  // outline.
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 10u);
}

TEST(CanvasRectangle, WithoutPenTheFillIsOnePixelSmaller) {
  Surface s(6, 6);
  Canvas canvas(s);
  canvas.pen().style = PenStyle::kClear;
  canvas.brush().color = kRed;
  canvas.Rectangle({1, 1, 5, 4});
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 6u);  // 3 x 2
  // Column 4 would belong to the outline if there were a pen; without one it stays empty, as does
  // row 3.
  EXPECT_EQ(s.Pixel(4, 1), 0u);
}

TEST(CanvasFill, FillRectFrameRectAndClearBrush) {
  Surface s(5, 5);
  Canvas canvas(s);
  canvas.brush().color = kRed;
  canvas.FrameRect({0, 0, 5, 5});
  // The frame is one pixel wide and takes the brush's colour: 25 - 9 = 16 pixels.
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 16u);
  EXPECT_EQ(s.Pixel(2, 2), 0u);
  canvas.brush().style = BrushStyle::kClear;
  canvas.FillRect({0, 0, 5, 5});
  EXPECT_EQ(s.Pixel(2, 2), 0u);
  // A colour passed in the call is used even while the brush is clear.
  canvas.FillRect({1, 1, 4, 4}, MakeRgb(1, 2, 3));
  EXPECT_EQ(s.Pixel(2, 2), 0xFF010203u);
}

TEST(CanvasPixels, SetAndGetThroughViewportAndClip) {
  Surface s(4, 4);
  Canvas canvas(s);
  canvas.SetPixel(1, 2, MakeRgb(10, 20, 30));
  EXPECT_EQ(s.Pixel(1, 2), 0xFF0A141Eu);
  EXPECT_EQ(canvas.GetPixel(1, 2), MakeRgb(10, 20, 30));
  EXPECT_EQ(canvas.GetPixel(4, 0), kInvalidColor);
  canvas.SetViewportOrg(1, 1);
  // With the origin at (1, 1), logical (0, 1) is surface pixel (1, 2), the one set above.
  EXPECT_EQ(canvas.GetPixel(0, 1), MakeRgb(10, 20, 30));
  canvas.IntersectClipRect({0, 0, 1, 1});
  // The clip now holds only logical (0, 0), and reading outside the clip fails just as reading
  // outside the surface does.
  EXPECT_EQ(canvas.GetPixel(0, 1), kInvalidColor);
}

TEST(CanvasState, ClipAndViewportAreSavedAndRestored) {
  Surface s(10, 10);
  Canvas canvas(s);
  EXPECT_EQ(canvas.ClipBox(), (Rect{0, 0, 10, 10}));

  const int first = canvas.SaveDC();
  canvas.SetViewportOrg(2, 3);
  // The clip itself has not moved; its box is reported in logical coordinates, so 0 to 10 becomes
  // -2 to 8 across and -3 to 7 down.
  EXPECT_EQ(canvas.ClipBox(), (Rect{-2, -3, 8, 7}));
  EXPECT_EQ(canvas.IntersectClipRect({0, 0, 4, 4}), SIMPLEREGION);
  EXPECT_EQ(canvas.ClipBox(), (Rect{0, 0, 4, 4}));
  canvas.FillRect({-5, -5, 20, 20}, kRed);
  // The oversized fill is cut to the 4 x 4 clip, which lies at columns 2 to 5 and rows 3 to 6 of
  // the surface.
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 16u);
  EXPECT_EQ(s.Pixel(2, 3), kRedPixel);
  EXPECT_EQ(s.Pixel(6, 7), 0u);

  const int second = canvas.SaveDC();
  EXPECT_EQ(second, first + 1);
  canvas.pen().color = MakeRgb(0, 255, 0);
  // A hole in the middle leaves a shape that is no longer one rectangle.
  EXPECT_EQ(canvas.ExcludeClipRect({1, 1, 3, 3}), COMPLEXREGION);
  EXPECT_FALSE(canvas.PtVisible({1, 1}));
  EXPECT_TRUE(canvas.PtVisible({0, 0}));

  // -1 restores the latest save. The pen and the clip return to their state at that point, while
  // the viewport stays at (2, 3) because it was set before the save.
  ASSERT_TRUE(canvas.RestoreDC(-1));
  EXPECT_TRUE(canvas.PtVisible({1, 1}));
  EXPECT_EQ(canvas.pen().color, 0u);
  EXPECT_EQ(canvas.ViewportOrg(), (Point{2, 3}));

  ASSERT_TRUE(canvas.RestoreDC(first));
  EXPECT_EQ(canvas.ViewportOrg(), (Point{0, 0}));
  EXPECT_EQ(canvas.ClipBox(), (Rect{0, 0, 10, 10}));
  EXPECT_FALSE(canvas.RestoreDC(-1));  // nothing left to restore
  EXPECT_FALSE(canvas.RestoreDC(0));
}

TEST(CanvasState, RestoreToAnOlderLevelDropsTheNewerOnes) {
  Surface s(4, 4);
  Canvas canvas(s);
  canvas.SaveDC();
  canvas.SetViewportOrg(1, 0);
  canvas.SaveDC();
  canvas.SetViewportOrg(2, 0);
  canvas.SaveDC();
  // Three saves made levels 1 to 3, with origins 0, 1 and 2 across, so level 4 does not exist.
  EXPECT_FALSE(canvas.RestoreDC(4));
  ASSERT_TRUE(canvas.RestoreDC(2));
  EXPECT_EQ(canvas.ViewportOrg(), (Point{1, 0}));
  // Restoring level 2 used it up together with level 3; only level 1 remains.
  EXPECT_FALSE(canvas.RestoreDC(2));
  ASSERT_TRUE(canvas.RestoreDC(1));
  EXPECT_EQ(canvas.ViewportOrg(), (Point{0, 0}));
}

TEST(CanvasState, ClipRegionIsInSurfacePixels) {
  Surface s(6, 6);
  Canvas canvas(s);
  canvas.SetViewportOrg(2, 2);
  Region region = Region({0, 0, 2, 2}).Union(Region({4, 4, 6, 6}));
  EXPECT_EQ(canvas.SelectClipRegion(&region), COMPLEXREGION);
  canvas.FillRect({-2, -2, 4, 4}, kRed);
  // Two squares of 4 pixels each. If the region were shifted by the viewport, the second square
  // would fall off the surface and only 4 pixels would be red.
  EXPECT_EQ(PixelsOf(s, kRedPixel).size(), 8u);
  EXPECT_EQ(canvas.SelectClipRegion(nullptr), SIMPLEREGION);
  EXPECT_TRUE(canvas.PtVisible({0, 0}));
}

TEST(CanvasBlit, BitBltHonoursViewportAndClip) {
  Surface src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, 0x80000000u | (y * 3 + x));
  Surface dst(5, 5);
  Canvas canvas(dst);
  canvas.SetViewportOrg(1, 1);
  // In surface pixels the clip is columns 1 and 2 and rows 1 to 3, so the source's third column is
  // cut off.
  canvas.IntersectClipRect({0, 0, 2, 3});
  canvas.BitBlt(0, 0, 3, 3, src, 0, 0);
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(2, 3), src.Pixel(1, 2));
  EXPECT_EQ(dst.Pixel(3, 1), 0u);  // clipped column
}

TEST(CanvasBlit, AlphaBlendFailsWithoutDrawingOnABadSourceRectangle) {
  Surface src(2, 2), dst(4, 4);
  src.SetPixel(0, 0, kRedPixel);
  Canvas canvas(dst);
  EXPECT_FALSE(canvas.AlphaBlend({0, 0, 4, 4}, src, {0, 0, 4, 4}, {}));
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
  EXPECT_TRUE(canvas.AlphaBlend({0, 0, 4, 4}, src, {0, 0, 2, 2}, {}));
  // The 2 x 2 source is doubled, so its red corner covers columns and rows 0 and 1.
  EXPECT_EQ(dst.Pixel(1, 1), kRedPixel);
  EXPECT_EQ(dst.Pixel(2, 2), 0u);
}

TEST(CanvasBlit, StretchBltOntoItselfReadsTheOldPixels) {
  Surface s(4, 1);
  for (int x = 0; x < 4; ++x) s.SetPixel(x, 0, 0xFF000000u | x);
  Canvas canvas(s);
  ASSERT_TRUE(canvas.StretchBlt({0, 0, 4, 1}, s, {0, 0, 2, 1}));
  // Destination 1 takes source 0 and destination 2 takes source 1. Working in place, pixel 1 would
  // already have been overwritten with 0 when destination 2 read it.
  const uint32_t want[] = {0, 0, 1, 1};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(s.Pixel(x, 0), 0xFF000000u | want[x]);
}

TEST(CanvasColours, SystemColourReferencesAreResolved) {
  Surface s(2, 1);
  Canvas canvas(s);
  // The high byte 0xFF marks a reference to a system colour and the low byte is its index, here
  // 13; the surface gets the resolved colour.
  canvas.SetPixel(0, 0, 0xFF00000D);  // COLOR_HIGHLIGHT
  EXPECT_EQ(s.Pixel(0, 0), 0xFF0078D7u);
  canvas.FillRect({1, 0, 2, 1}, 0xFF000005);  // COLOR_WINDOW
  EXPECT_EQ(s.Pixel(1, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vt::gdi
