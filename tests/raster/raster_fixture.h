// Small bitmaps for the raster tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "raster/bitmap.h"

namespace vt::raster::test {

// A w x h bitmap of memory with the given pixels, row after row.
inline std::unique_ptr<TCustomBitmap32> MakeBitmap(int w, int h,
                                                   std::initializer_list<TColor32> pixels = {}) {
  auto b = std::make_unique<TCustomBitmap32>();
  b->SetSize(w, h);
  int i = 0;
  for (TColor32 p : pixels) b->Bits()[i++] = p;
  return b;
}

inline std::vector<TColor32> Row(const TCustomBitmap32& b, int y) {
  return {b.Bits() + y * b.Width(), b.Bits() + (y + 1) * b.Width()};
}

// A 1-row bitmap whose pixel i is i (with alpha 255).
inline std::unique_ptr<TCustomBitmap32> Ramp(int w) {
  auto b = std::make_unique<TCustomBitmap32>();
  b->SetSize(w, 1);
  for (int i = 0; i < w; ++i) b->Bits()[i] = 0xFF000000u | i;
  return b;
}

inline std::vector<int> Indices(const TCustomBitmap32& b, int y = 0) {
  std::vector<int> v;
  for (TColor32 p : Row(b, y)) v.push_back(static_cast<int>(p & 0xFFFF));
  return v;
}

}  // namespace vt::raster::test
