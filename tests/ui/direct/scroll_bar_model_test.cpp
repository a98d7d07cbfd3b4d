/*
 * Checks the arithmetic behind a scroll bar, with no window or mouse: how a range clamps its own
 * values, how a range and skin sizes become rectangles, and how pixels, steps and wheel turns
 * become positions. The geometry is computed from a range and then serves to turn a pixel back
 * into a position, so both directions have to agree on track and thumb length. Most expectations
 * are worked out by hand from a track of 170 or 171 pixels. The last test reads the global
 * keyboard setting and restores it.
 */
#include "ui/direct/scroll_bar_model.h"

#include <gtest/gtest.h>

#include "platform/gdi/system.h"

namespace vt::direct {
namespace {

// The order matters, since a setter clamps against what is already stored. The limits come first,
// then the page, which may not exceed Max - Min + 1, and the position last: set before Max, a
// position of 500 would be cut to the default last position, 100.
ScrollRange Range(int min, int max, int page, int position = 0) {
  ScrollRange r;
  r.SetMax(max);
  r.SetMin(min);
  r.SetPageSize(page);
  r.SetPosition(position);
  return r;
}

ScrollSkinMetrics Buttons(int size, int offset = 0) {
  return ScrollSkinMetrics{size, size, size, size, true, false, offset};
}

// Starts from the default range 0..100. The last position is Max - Min + 1 - PageSize, so 30 - 24
// = 6 once Max is 29. Narrowing the range to the single value 29 drags the page down to 1 and the
// position up to 29.
TEST(ScrollRangeTest, SettersClampAsTheBarDoes) {
  ScrollRange r;
  EXPECT_FALSE(r.SetPageSize(-1));
  EXPECT_TRUE(r.SetPageSize(500));
  EXPECT_EQ(r.PageSize(), 101);  // Max - Min + 1
  EXPECT_EQ(r.LastPosition(), 0);
  r.SetPageSize(24);
  r.SetMax(29);
  EXPECT_EQ(r.LastPosition(), 6);
  r.SetPosition(50);
  EXPECT_EQ(r.Position(), 6);
  r.SetMin(40);  // above Max: lowered to it
  EXPECT_EQ(r.Min(), 29);
  EXPECT_EQ(r.PageSize(), 1);
  EXPECT_EQ(r.Position(), 29);
  r.SetMax(0);  // below Min: raised to it
  EXPECT_EQ(r.Max(), 29);
}

// Rectangles are left, top, right, bottom with the far edges excluded, so in these cases the back
// page, the thumb and the forward page meet without a gap and together fill the track.
struct GeometryCase {
  TVellScrollkind kind;
  int width, height;
  ScrollSkinMetrics skin;
  int min, max, page, position;
  Rect track, thumb, page_back, page_forward;
};

// The thumb's offset is position * (track - thumb) / last position. In the second case that is 6 *
// (170 - 136) / 6 = 34, which puts the thumb at 15 + 34 = 49, flush with the track's end. In the
// last case 200 * 10 / 1000 gives just 2 pixels, so the minimum of 17 * 3 / 2 = 25 takes over.
TEST(ScrollGeometryTest, TrackThumbAndPagesFollowTheRange) {
  const auto ver = TVellScrollkind::skVer;
  const GeometryCase cases[] = {
      // 30 positions, 24 a page: positions 0..6; the thumb is round(170 * 24 / 30) = 136 long.
      {ver,
       15,
       200,
       Buttons(15),
       0,
       29,
       24,
       0,
       {0, 15, 15, 185},
       {0, 15, 15, 151},
       {0, 15, 15, 15},
       {0, 151, 15, 185}},
      {ver,
       15,
       200,
       Buttons(15),
       0,
       29,
       24,
       6,
       {0, 15, 15, 185},
       {0, 49, 15, 185},
       {0, 15, 15, 49},
       {0, 185, 15, 185}},
      // No pages: the thumb is SM_CYVTHUMB long; 50 * 153 / 100 = 76.5 rounds to 76.
      {ver,
       15,
       200,
       Buttons(15),
       0,
       100,
       0,
       50,
       {0, 15, 15, 185},
       {0, 91, 15, 108},
       {0, 15, 15, 91},
       {0, 108, 15, 185}},
      // One page holds everything: no thumb, and it sits at the track's start.
      {ver,
       15,
       200,
       Buttons(15),
       0,
       100,
       101,
       0,
       {0, 15, 15, 185},
       {0, 15, 15, 15},
       {0, 15, 15, 15},
       {0, 15, 15, 185}},
      // The track reaches 2 pixels under each button.
      {TVellScrollkind::skHor,
       200,
       15,
       Buttons(15, 2),
       0,
       100,
       0,
       0,
       {13, 0, 187, 15},
       {13, 0, 30, 15},
       {13, 0, 13, 15},
       {30, 0, 187, 15}},
      // Without buttons the track is the whole bar; a short page still gets 3/2 SM_CYVTHUMB.
      {ver,
       15,
       200,
       ScrollSkinMetrics{0, 0, 0, 0, false, false, 0},
       0,
       999,
       10,
       0,
       {0, 0, 15, 200},
       {0, 0, 15, 25},
       {0, 0, 15, 0},
       {0, 25, 15, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.max << "/" << c.page << "@" << c.position);
    ScrollGeometry g =
        LayOutScrollBar(c.kind, c.width, c.height, c.skin, Range(c.min, c.max, c.page, c.position));
    EXPECT_EQ(g.track, c.track);
    EXPECT_EQ(g.thumb, c.thumb);
    EXPECT_EQ(g.page_back, c.page_back);
    EXPECT_EQ(g.page_forward, c.page_forward);
  }
}

// Joining moves the first button down next to the second, to 170..185, directly above 185..200. A
// skin without buttons yields -1 on all four edges, not an empty rectangle at 0.
TEST(ScrollGeometryTest, ButtonsSitAtTheEndsOrJoinedAtTheBottom) {
  ScrollGeometry g = LayOutScrollBar(TVellScrollkind::skVer, 15, 200, Buttons(15), Range(0, 9, 0));
  EXPECT_EQ(g.lt_button, (Rect{0, 0, 15, 15}));
  EXPECT_EQ(g.rb_button, (Rect{0, 185, 15, 200}));
  ScrollSkinMetrics joined = Buttons(15);
  joined.join_button = true;
  g = LayOutScrollBar(TVellScrollkind::skVer, 15, 200, joined, Range(0, 9, 0));
  EXPECT_EQ(g.lt_button, (Rect{0, 170, 15, 185}));
  g = LayOutScrollBar(TVellScrollkind::skVer, 15, 200, ScrollSkinMetrics{}, Range(0, 9, 0));
  EXPECT_EQ(g.lt_button, (Rect{-1, -1, -1, -1}));
}

// The pixel is where the thumb's leading edge should go, measured from the track's start at 15. An
// even travel of 154 makes 77 exactly half; height 200 would leave 153 and no exact tie. With Max
// 3 the tie is 3 * 77 / 154 = 1.5.
TEST(ScrollGeometryTest, PositionFromPixelRoundsHalvesToEvenAndClamps) {
  // Height 201: the track is 171 long, the thumb 17, so 154 pixels of travel.
  struct Case {
    int max, pixel, position;
  } cases[] = {
      {1, 15 + 77, 0},   // 0.5 -> 0
      {3, 15 + 77, 2},   // 1.5 -> 2
      {1, 15 + 116, 1},  // 0.75 -> 1
      {3, -40, 0},       // before the track: Min
      {3, 400, 3},       // past the track: LastPosition
  };
  for (const auto& c : cases) {
    ScrollRange r = Range(0, c.max, 0);
    ScrollGeometry g = LayOutScrollBar(TVellScrollkind::skVer, 15, 201, Buttons(15), r);
    EXPECT_EQ(PositionFromPixel(g, TVellScrollkind::skVer, r, c.pixel), c.position) << c.pixel;
  }
  // With everything on one page the last position equals Min, so a pixel in the middle of the
  // track still gives 0.
  ScrollRange all = Range(0, 100, 101);
  ScrollGeometry g = LayOutScrollBar(TVellScrollkind::skVer, 15, 201, Buttons(15), all);
  EXPECT_EQ(PositionFromPixel(g, TVellScrollkind::skVer, all, 90), 0);
}

// The step functions return a position and leave the range alone, which is why successive calls
// all count from 3. A page step uses the page size when there is one, 3 + 24 = 27 cut to 6, and
// falls back to the large change when the page is 0.
TEST(ScrollStepTest, LinesPagesAndTheWheelStayInRange) {
  ScrollRange paged = Range(0, 29, 24, 3);
  paged.SetSmallChange(2);
  EXPECT_EQ(SteppedPosition(paged, ScrollStep::LineBack), 1);
  EXPECT_EQ(SteppedPosition(paged, ScrollStep::LineForward), 5);
  EXPECT_EQ(SteppedPosition(paged, ScrollStep::PageBack), 0);
  EXPECT_EQ(SteppedPosition(paged, ScrollStep::PageForward), 6);
  ScrollRange unpaged = Range(0, 100, 0, 50);
  unpaged.SetLargeChange(7);
  EXPECT_EQ(SteppedPosition(unpaged, ScrollStep::PageForward), 57);
  EXPECT_EQ(SteppedPosition(unpaged, ScrollStep::PageBack), 43);
  EXPECT_EQ(WheelPosition(paged, -120), 5);
  EXPECT_EQ(WheelPosition(paged, 120), 1);
  paged.SetPosition(5);  // not below Max - PageSize: straight to the last position
  EXPECT_EQ(WheelPosition(paged, -120), 6);
}

TEST(ScrollRepeatTest, TimingFollowsTheKeyboardSettings) {
  struct Case {
    int delay, speed;
    unsigned delay_ms, interval_ms;
  } cases[] = {{0, 0, 200, 435}, {1, 8, 400, 48}, {3, 31, 800, 14}};
  // The setting is global, so it is put back at the end. The checks in the loop are EXPECT, not
  // ASSERT, so a failed one does not return before the restore.
  gdi::KeyboardRepeat saved = gdi::GetKeyboardRepeat();
  for (const auto& c : cases) {
    gdi::SetKeyboardRepeat({c.delay, c.speed});
    EXPECT_EQ(RepeatDelayMs(), c.delay_ms);
    EXPECT_EQ(RepeatIntervalMs(), c.interval_ms);
  }
  gdi::SetKeyboardRepeat(saved);
}

}  // namespace
}  // namespace vt::direct
