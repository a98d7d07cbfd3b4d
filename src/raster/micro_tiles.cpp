/*
 * Keeps dirty areas as a coarse grid and turns them back into a few rectangles. Rectangles and
 * lines are cut at tile borders and merged into the tiles they touch, so a tile holds one bounding
 * box and may cover more than was added. BoundsUsedTiles is the shared shortcut: adding and
 * uniting widen it, and later steps read only the tiles inside it. A grid must be sized before it
 * can take anything in.
 */
#include "raster/micro_tiles.h"

#include <algorithm>
#include <cmath>

#include "raster/bindings.h"

namespace vt::VT_RASTER_NS {

// Both pointers stay null until InitMicroTilesUnit has run; a non-rounded add or a grid union
// calls through them, so that must come first.
MicroTileUnionRoutine* MicroTileUnion = nullptr;
MicroTilesUnionRoutine* MicroTilesU = nullptr;

namespace {

// Widens dst to the box around both tiles. An empty dst is replaced, not merged, because its zero
// left and top would pull the minimum to the corner. Example: (0, 0, 8, 8) with (16, 4, 32, 8)
// gives (0, 0, 32, 8), the gap included.
void TileUnion(TMicroTile& dst, TMicroTile src) {
  if (dst == MICROTILE_FULL || src == MICROTILE_EMPTY || TileEmpty(src)) return;
  if (dst == MICROTILE_EMPTY || src == MICROTILE_FULL) {
    dst = src;
    return;
  }
  dst = MakeMicroTile(std::min(TileLeft(dst), TileLeft(src)), std::min(TileTop(dst), TileTop(src)),
                      std::max(TileRight(dst), TileRight(src)),
                      std::max(TileBottom(dst), TileBottom(src)));
}

// Takes inclusive tile indexes. Code that writes tiles without calling this must set the bounds
// itself, or those tiles are missed when the grid is read or cleared.
void GrowUsed(TMicroTiles& t, int col_lo, int row_lo, int col_hi, int row_hi) {
  TRect& u = t.BoundsUsedTiles;
  u = {std::min(u.left, col_lo), std::min(u.top, row_lo), std::max(u.right, col_hi),
       std::max(u.bottom, row_hi)};
}

void ResetUsed(TMicroTiles& t) {
  // Inverted bounds mean nothing is used, and GrowUsed needs no special case for the first tile:
  // on a 4 x 4 grid, {4, 4, 0, 0} grown by column 2, row 1 becomes {2, 1, 2, 1}.
  t.BoundsUsedTiles = {t.Columns, t.Rows, 0, 0};
}

bool UsedEmpty(const TMicroTiles& t) {
  return t.Count == 0 || t.BoundsUsedTiles.left > t.BoundsUsedTiles.right ||
         t.BoundsUsedTiles.top > t.BoundsUsedTiles.bottom;
}

void GridUnion(TMicroTiles& dst, const TMicroTiles& src, bool rounded) {
  if (UsedEmpty(src) || dst.Columns != src.Columns || dst.Rows != src.Rows) return;
  const TRect& u = src.BoundsUsedTiles;
  for (int r = u.top; r <= u.bottom; ++r) {
    for (int c = u.left; c <= u.right; ++c) {
      const TMicroTile s = src.Tiles[static_cast<size_t>(r) * src.Columns + c];
      TMicroTile& d = dst.At(c, r);
      // Rounded mode needs no box: a source tile with some area makes the whole destination tile
      // dirty.
      if (!rounded) {
        MicroTileUnion(d, s);
      } else if (s != MICROTILE_EMPTY && !TileEmpty(s)) {
        d = MICROTILE_FULL;
      }
    }
  }
  GrowUsed(dst, u.left, u.top, u.right, u.bottom);
}

}  // namespace

void MicroTilesSetSize(TMicroTiles& t, const TRect& bounds) {
  t.BoundsRect = bounds;
  // The + 1 gives a partial last tile its column: a width of 100 needs 100 / 32 + 1 = 4. A width
  // of 64 gets 3, one more than it fills.
  t.Columns = bounds.Width() / MICROTILE_SIZE + 1;
  t.Rows = bounds.Height() / MICROTILE_SIZE + 1;
  // Larger than Columns * Rows, while the row stride stays Columns: a 4 x 4 grid allocates 25
  // tiles and addresses the first 16.
  t.Count = (t.Columns + 1) * (t.Rows + 1);
  t.Tiles.assign(t.Count, MICROTILE_EMPTY);
  ResetUsed(t);
}

void MicroTilesClear(TMicroTiles& t) {
  std::fill(t.Tiles.begin(), t.Tiles.end(), MICROTILE_EMPTY);
  ResetUsed(t);
}

void MicroTilesClearUsed(TMicroTiles& t) {
  if (!UsedEmpty(t)) {
    const TRect& u = t.BoundsUsedTiles;
    for (int r = u.top; r <= u.bottom; ++r) {
      std::fill_n(&t.At(u.left, r), u.right - u.left + 1, MICROTILE_EMPTY);
    }
  }
  ResetUsed(t);
}

void MicroTilesCopy(TMicroTiles& dst, const TMicroTiles& src) {
  dst.BoundsRect = src.BoundsRect;
  dst.Columns = src.Columns;
  dst.Rows = src.Rows;
  dst.BoundsUsedTiles = src.BoundsUsedTiles;
  dst.Count = src.Count;
  // Everything in dst is emptied first, since only the used part of src is copied over it.
  dst.Tiles.assign(src.Count, MICROTILE_EMPTY);
  if (UsedEmpty(src)) return;
  const TRect& u = src.BoundsUsedTiles;
  for (int r = u.top; r <= u.bottom; ++r) {
    const size_t at = static_cast<size_t>(r) * src.Columns + u.left;
    std::copy_n(src.Tiles.begin() + at, u.right - u.left + 1, dst.Tiles.begin() + at);
  }
}

void MicroTilesAddRect(TMicroTiles& t, TRect rect, bool rounded) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  // Clamping to whole tiles, not to BoundsRect, keeps the indexes below inside the grid.
  // MicroTilesCalcRects later cuts off what lies beyond BoundsRect.
  rect.left = std::clamp(rect.left, 0, t.Columns * MICROTILE_SIZE);
  rect.right = std::clamp(rect.right, 0, t.Columns * MICROTILE_SIZE);
  rect.top = std::clamp(rect.top, 0, t.Rows * MICROTILE_SIZE);
  rect.bottom = std::clamp(rect.bottom, 0, t.Rows * MICROTILE_SIZE);
  if (rect.IsEmpty() || t.Count == 0) return;
  const int c0 = rect.left >> MICROTILE_SHIFT, r0 = rect.top >> MICROTILE_SHIFT;
  // Right and bottom are exclusive, so the last tile is that of the pixel before them: 10..70 ends
  // in column 69 >> 5 = 2 and is stored as 10..32, 0..32 and 0..6.
  const int c1 = (rect.right - 1) >> MICROTILE_SHIFT, r1 = (rect.bottom - 1) >> MICROTILE_SHIFT;
  for (int r = r0; r <= r1; ++r) {
    const int top = std::max(rect.top - r * MICROTILE_SIZE, 0);
    const int bottom = std::min(rect.bottom - r * MICROTILE_SIZE, MICROTILE_SIZE);
    for (int c = c0; c <= c1; ++c) {
      const int left = std::max(rect.left - c * MICROTILE_SIZE, 0);
      const int right = std::min(rect.right - c * MICROTILE_SIZE, MICROTILE_SIZE);
      if (rounded) {
        t.At(c, r) = MICROTILE_FULL;
      } else {
        MicroTileUnion(t.At(c, r), MakeMicroTile(left, top, right, bottom));
      }
    }
  }
  GrowUsed(t, c0, r0, c1, r1);
}

void MicroTilesAddLine(TMicroTiles& t, int x1, int y1, int x2, int y2, int line_width,
                       bool rounded) {
  const int grow = 2 * line_width;
  // A level or upright line has no area of its own; growing it by the width gives it some, and one
  // rectangle fits it closely.
  if (x1 == x2 || y1 == y2) {
    MicroTilesAddRect(
        t,
        TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}.Inflate(grow,
                                                                                              grow),
        rounded);
    return;
  }
  const int dx = x2 - x1, dy = y2 - y1;
  const int length = std::max(std::abs(dx), std::abs(dy));
  // Rounded up, and at least 1 because both deltas are nonzero here, so the divisions below never
  // meet a zero. From (0, 0) to (100, 50), 131 / 32 gives 4 pieces of 25 by 12.5 pixels, which
  // follow the slope better than one big box.
  const int steps = (length + MICROTILE_SIZE - 1) / MICROTILE_SIZE;
  // 16.16 positions along the line, one step of at most a tile on the longer axis.
  const int64_t step_x = (int64_t{dx} << 16) / steps, step_y = (int64_t{dy} << 16) / steps;
  int64_t fx = int64_t{x1} << 16, fy = int64_t{y1} << 16;
  for (int i = 0; i < steps; ++i) {
    const int ax = static_cast<int>(fx >> 16), ay = static_cast<int>(fy >> 16);
    fx += step_x;
    fy += step_y;
    // The last piece ends on the exact end point, since the truncated steps can add up to slightly
    // less.
    const int bx = i + 1 == steps ? x2 : static_cast<int>(fx >> 16);
    const int by = i + 1 == steps ? y2 : static_cast<int>(fy >> 16);
    MicroTilesAddRect(
        t,
        TRect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}.Inflate(grow,
                                                                                              grow),
        rounded);
  }
}

// Merges twice: neighbouring tiles of a row into a run, then a run into the rectangle above it
// when both have the same sides and touch. The count is returned even when the list is null.
int MicroTilesCalcRects(const TMicroTiles& t, RectangleList* list, bool count_only, bool rounded) {
  if (UsedEmpty(t)) return 0;
  std::vector<TRect> rects;
  std::vector<int> open(t.Columns + 1, -1);  // by left column: a rectangle that may grow down
  const TRect& u = t.BoundsUsedTiles;
  for (int r = u.top; r <= u.bottom; ++r) {
    for (int c = u.left; c <= u.right; ++c) {
      const TMicroTile tile = t.Tiles[static_cast<size_t>(r) * t.Columns + c];
      if (tile == MICROTILE_EMPTY || TileEmpty(tile)) continue;
      const int start = c;
      TMicroTile last = rounded ? MICROTILE_FULL : tile;
      TRect rect{TileLeft(last), TileTop(last), TileRight(last), TileBottom(last)};
      // A run goes on only while tiles touch without a gap and share top and bottom, so merging
      // adds no area. Moving c makes the outer loop resume after the run.
      while (TileRight(last) == MICROTILE_SIZE && c + 1 <= u.right) {
        const TMicroTile next = t.Tiles[static_cast<size_t>(r) * t.Columns + c + 1];
        if (next == MICROTILE_EMPTY || TileEmpty(next)) break;
        const TMicroTile n = rounded ? MICROTILE_FULL : next;
        if (TileLeft(n) != 0 || TileTop(n) != rect.top || TileBottom(n) != rect.bottom) break;
        last = n;
        ++c;
      }
      // For 10..70 the last tile ends at 6, two columns after the start: 6 + 2 * 32 = 70.
      rect.right = TileRight(last) + (c - start) * MICROTILE_SIZE;
      rect = rect.Offset(start * MICROTILE_SIZE, r * MICROTILE_SIZE);
      TRect clipped;
      if (!IntersectRect(clipped, rect, t.BoundsRect)) continue;
      const int o = open[start];
      // The index may come from a much earlier row; requiring its bottom to meet this top makes a
      // gap start a new rectangle. Indexes stay valid when rects reallocates, as pointers would
      // not.
      if (o >= 0 && rects[o].left == clipped.left && rects[o].right == clipped.right &&
          rects[o].bottom == clipped.top) {
        rects[o].bottom = clipped.bottom;
      } else {
        open[start] = static_cast<int>(rects.size());
        rects.push_back(clipped);
      }
    }
  }
  if (!count_only && list) {
    for (const TRect& r : rects) list->AddRect(r);
  }
  return static_cast<int>(rects.size());
}

// Only the portable forms of the two union routines are built: the processor-specific forms
// give the same tiles.
void InitMicroTilesUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_MicroTiles bindings");
  r.BindVariable(0, &MicroTileUnion);
  r.BindVariable(1, &MicroTilesU);
  r.AddVariant(0, TileUnion);
  r.AddVariant(1, GridUnion);
  r.BindAll();
}

}  // namespace vt::VT_RASTER_NS
