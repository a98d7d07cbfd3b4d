// Micro tiles: the surface cut into 32 x 32 tiles, each remembering one dirty rectangle inside
// it, packed into 32 bits (left, top, right, bottom from the high byte down, tile-relative,
// right and bottom exclusive). Grids of them collect dirty rectangles and lines and turn them
// into a short list of repaint rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/containers.h"
#include "raster/geometry.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using TMicroTile = uint32_t;

inline constexpr int MICROTILE_SHIFT = 5;
inline constexpr int MICROTILE_SIZE = 1 << MICROTILE_SHIFT;
inline constexpr TMicroTile MICROTILE_EMPTY = 0;
inline constexpr TMicroTile MICROTILE_FULL = 0x00002020;

inline constexpr TMicroTile MakeMicroTile(int left, int top, int right, int bottom) {
  return static_cast<TMicroTile>(left << 24 | top << 16 | right << 8 | bottom);
}
inline constexpr int TileLeft(TMicroTile t) {
  return t >> 24;
}
inline constexpr int TileTop(TMicroTile t) {
  return (t >> 16) & 0xFF;
}
inline constexpr int TileRight(TMicroTile t) {
  return (t >> 8) & 0xFF;
}
inline constexpr int TileBottom(TMicroTile t) {
  return t & 0xFF;
}
// No area: 0, or left = right, or top = bottom.
inline constexpr bool TileEmpty(TMicroTile t) {
  return TileLeft(t) == TileRight(t) || TileTop(t) == TileBottom(t);
}

struct TMicroTiles {
  TRect BoundsRect;
  int Columns = 0;
  int Rows = 0;
  TRect BoundsUsedTiles;  // tile indexes, inclusive
  int Count = 0;
  std::vector<TMicroTile> Tiles;

  TMicroTile& At(int column, int row) { return Tiles[static_cast<size_t>(row) * Columns + column]; }
};

// Bound routines (registry "RB32_MicroTiles bindings").
using MicroTileUnionRoutine = void(TMicroTile& dst, TMicroTile src);
using MicroTilesUnionRoutine = void(TMicroTiles& dst, const TMicroTiles& src, bool rounded);
extern MicroTileUnionRoutine* MicroTileUnion;
extern MicroTilesUnionRoutine* MicroTilesU;

// Sizes the grid for the rectangle and clears every tile.
void MicroTilesSetSize(TMicroTiles& tiles, const TRect& bounds);
void MicroTilesClear(TMicroTiles& tiles);
// Clears only the used part and empties the used bounds.
void MicroTilesClearUsed(TMicroTiles& tiles);
void MicroTilesCopy(TMicroTiles& dst, const TMicroTiles& src);
void MicroTilesAddRect(TMicroTiles& tiles, TRect rect, bool rounded = false);
void MicroTilesAddLine(TMicroTiles& tiles, int x1, int y1, int x2, int y2, int line_width,
                       bool rounded = false);
// MicroTilesU unites grids of the same size; a grid of another size is left out.

// The repaint rectangles of the grid; appended to `list` unless only counting.
int MicroTilesCalcRects(const TMicroTiles& tiles, RectangleList* list, bool count_only = false,
                        bool rounded = false);

void InitMicroTilesUnit();

}  // namespace vt::VT_RASTER_NS
