// Images made in the test: every pixel of Unique() differs from every other, so a wrong
// source position shows as a wrong value.
#pragma once

#include <ostream>

#include "ui/skin/png_imaging.h"

namespace vt::skin::test {

struct Px {
  int r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Px&, const Px&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Px& p) {
    return o << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
  }
};

inline Px At(const TPngImage& png, int x, int y) {
  const classlib::TPngPixel p = png.Scanline(y)[x];
  const uint8_t* alpha = png.AlphaScanline(y);
  return {p.r, p.g, p.b, alpha ? alpha[x] : -1};
}

inline Px At(const TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.Scanline(y) + x * 4;
  return {p[2], p[1], p[0], p[3]};
}

inline Px UniqueAt(int x, int y) {
  return {x, y, (x + 2 * y) % 256, (3 * x + 5 * y + 1) % 256};
}

inline void Set(TPngImage& png, int x, int y, Px c) {
  png.Scanline(y)[x] = {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g),
                        static_cast<uint8_t>(c.r), 0};
  if (uint8_t* alpha = png.AlphaScanline(y)) alpha[x] = static_cast<uint8_t>(c.a);
}

inline void Set(TBitmap& bitmap, int x, int y, Px c) {
  uint8_t* p = bitmap.Scanline(y) + x * 4;
  p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g);
  p[2] = static_cast<uint8_t>(c.r), p[3] = static_cast<uint8_t>(c.a);
}

// With alpha (colour type 6) or without (type 2, so the routines must give it alpha).
inline PngPtr Unique(int w, int h, bool alpha = true) {
  auto png =
      TPngImage::CreateBlank(alpha ? classlib::COLOR_RGBALPHA : classlib::COLOR_RGB, 8, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Set(*png, x, y, UniqueAt(x, y));
  }
  return png;
}

inline PngPtr Solid(int w, int h, Px c) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Set(*png, x, y, c);
  }
  return png;
}

}  // namespace vt::skin::test
