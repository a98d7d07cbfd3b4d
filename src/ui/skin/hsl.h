// The colour model of the tint: lightness and saturation 0..100, hue 0 to below 360.
#pragma once

#include <cstdint>

#include "classlib/png_image.h"

namespace vt::skin {

struct Hsl {
  double l = 0;
  double s = 0;
  double h = 0;
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

Hsl RgbToHsl(uint8_t r, uint8_t g, uint8_t b);
// Black for a hue outside 0..<360 or a saturation or lightness outside 0..100.
Rgb HslToRgb(double l, double s, double h);

// The pixel takes the tint's hue and saturation and keeps its lightness. The tint's hue,
// pulled toward grey by its saturation, is worked out once; each pixel adds only its own
// lightness, with the arithmetic of HslToRgb.
class Tint {
 public:
  explicit Tint(uint32_t color);  // 0x00BBGGRR
  Rgb Apply(uint8_t r, uint8_t g, uint8_t b) const;
  void Apply(classlib::TPngPixel& p) const;  // TintPngPixel

 private:
  bool valid_ = false;         // hue and saturation in range; else every pixel turns black
  double hue_[3] = {0, 0, 0};  // the tint's hue at its saturation, R, G, B
};

}  // namespace vt::skin
