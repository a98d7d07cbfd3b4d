// Pixel moves shared by the imaging routines, on whole rows of colour and alpha.
#pragma once

#include <optional>

#include "ui/skin/hsl.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

// What happens to each copied pixel: an optional tint, then alpha scaled by the opacity.
struct PixelRule {
  std::optional<Tint> tint;
  int opacity = 255;

  static PixelRule Plain() { return {}; }
  static PixelRule Of(uint32_t tint, int opacity);
};

inline bool IsEmpty(const TPngImage* png) {
  return !png || png->Empty();
}
inline bool IsEmpty(const TBitmap* bitmap) {
  return !bitmap || bitmap->Empty();
}
inline bool IsOpacity(int value) {
  return value >= 0 && value <= 255;
}
// Gives a PNG without transparency an opaque alpha channel.
inline void EnsureAlpha(TPngImage& png) {
  png.CreateAlpha();
}

// A new blank PNG of colour type 6, declared bit depth 16, as the routines make them.
PngPtr NewPng(int width, int height);

// Copies `from`, a rectangle inside `src`, to (x, y) of `dst` by the rule.
void CopyArea(const TPngImage& src, const Rect& from, TPngImage& dst, int x, int y,
              const PixelRule& rule);
// A new PNG holding `from` of `src`, copied by the rule.
PngPtr CopyOut(const TPngImage& src, const Rect& from, const PixelRule& rule);
// Fills `rect` of `dst` with `piece` repeated from its top-left corner both ways. A piece
// without pixels fills nothing.
void FillTiled(const TPngImage& piece, TPngImage& dst, const Rect& rect);

}  // namespace vt::skin
