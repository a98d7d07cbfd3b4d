/*
 * Picks a slicing mode from the split and builds a new image from one frame, which the caller
 * owns.
 */
#include "ui/direct/state_strip.h"

#include "ui/skin/png_imaging.h"

namespace vt::direct {

TSlicing SlicingOf(const skin::TVellPadding& s) {
  // A row band counts only together with a column band; alone it gives kNone. Left 4, right 20
  // with top and bottom 0 gives kThree.
  if (s.Top() < s.Bottom() && s.Left() < s.Right()) return TSlicing::kNine;
  return s.Left() < s.Right() ? TSlicing::kThree : TSlicing::kNone;
}

std::unique_ptr<classlib::TPngImage> SliceToButton(classlib::TPngImage* piece,
                                                   const skin::TVellPadding& s, int width,
                                                   int height) {
  if (!piece) return nullptr;
  switch (SlicingOf(s)) {
    case TSlicing::kNine: {
      skin::NinePieces pieces;
      if (!skin::SplitPngNineSlice(piece, {s.Left(), s.Top()}, {s.Right(), s.Bottom()},
                                   skin::kNoTintColor, 255, pieces))
        return nullptr;
      return skin::ComposePngNineSlice(width, height, skin::Refs(pieces));
    }
    case TSlicing::kThree:
      return skin::StretchPngHorzTiled(piece, s.Left(), s.Right(), width, skin::kNoTintColor, 255);
    case TSlicing::kNone:
      break;
  }
  // Without slicing the requested width and height are not used: the copy keeps the piece's own
  // size.
  auto copy = std::make_unique<classlib::TPngImage>();
  copy->Assign(piece);
  return copy;
}

}  // namespace vt::direct
