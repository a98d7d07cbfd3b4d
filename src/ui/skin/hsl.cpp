/*
 * Converts colours between RGB and HSL and tints pixels. HslToRgb works in two stages:
 * SaturatedHue builds the hue and pulls it toward grey, then WithLightness moves it toward white
 * or black. Only the second needs the lightness, so Tint stores the result of the first and runs
 * the second for each pixel. Channels are rounded within each stage, so merging the stages can
 * change results.
 */
#include "ui/skin/hsl.h"

#include <algorithm>
#include <cmath>

namespace vt::skin {
namespace {

constexpr double kSlope = 4.25;  // 255 over 60 degrees

// In the default rounding mode halves go to the even neighbour: hue 10 gives 42.5, hence 42.
double RoundEven(double v) {
  return std::nearbyint(v);
}

// The pure hue, six sectors of 60 degrees.
void PureHue(double h, double& r, double& g, double& b) {
  if (h <= 60) {
    r = 255, g = RoundEven(h * kSlope), b = 0;
  } else if (h <= 120) {
    r = RoundEven(255 - (h - 60) * kSlope), g = 255, b = 0;
  } else if (h <= 180) {
    r = 0, g = 255, b = RoundEven((h - 120) * kSlope);
  } else if (h <= 240) {
    r = 0, g = RoundEven(255 - (h - 180) * kSlope), b = 255;
  } else if (h <= 300) {
    r = RoundEven((h - 240) * kSlope), g = 0, b = 255;
  } else {
    r = 255, g = 0, b = RoundEven(255 - (h - 300) * kSlope);
  }
}

// The lightness of a pixel, 0..100, as RgbToHsl gives it.
double Lightness(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  return l * 100;
}

bool InRange(double l, double s, double h) {
  return !(h >= 360 || h < 0 || s < 0 || s > 100 || l < 0 || l > 100);
}

// The pure hue pulled toward grey by the saturation: the part of a conversion that does not
// depend on the lightness.
void SaturatedHue(double s, double h, double (&c)[3]) {
  PureHue(h, c[0], c[1], c[2]);
  // Saturation 100 gives 0 and keeps the hue, 0 gives 1 and makes each channel 128; at 50 a
  // channel of 255 becomes 191.5, rounded to 192.
  const double e = std::abs(s - 100) / 100;  // grey pulls toward 128, not the lightness
  for (double& x : c) x = RoundEven(x - (x - 128) * e);
}

// The saturated hue lightened toward white or darkened toward black.
Rgb WithLightness(const double (&hue)[3], double l) {
  double c[3] = {hue[0], hue[1], hue[2]};
  // Runs from -1 to 1: at lightness 75 a channel of 192 gains half its distance to 255 and becomes
  // 224, at 25 it halves to 96.
  const double f = (l - 50) / 50;
  for (double& x : c) {
    if (f > 0) {
      x = RoundEven(x + f * (255 - x));
    } else if (f < 0) {
      x = RoundEven(x + f * x);
    }
  }
  return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
}

}  // namespace

Hsl RgbToHsl(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out;
  const double l = (mx + mn) / 2;
  out.l = l * 100;
  // Grey has no hue, and returning here keeps the divisions below from dividing by zero.
  if (mx == mn) return out;
  const double d = mx - mn;
  const double s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  double h;
  if (r == mx) {
    h = (g - b) / d;
  } else if (g == mx) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  h /= 6;
  // Blue above green under a red maximum gives a negative hue: (255, 0, 128) comes to about -30
  // degrees and wraps to 330.
  if (h < 0) h += 1;
  out.s = s * 100;
  out.h = h * 360;
  return out;
}

Rgb HslToRgb(double l, double s, double h) {
  if (!InRange(l, s, h)) return {};
  double c[3];
  SaturatedHue(s, h, c);
  return WithLightness(c, l);
}

Tint::Tint(uint32_t color) {
  const Hsl tint = RgbToHsl(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  // The tint's own lightness is not used; 50 merely passes the range test.
  valid_ = InRange(50, tint.s, tint.h);
  if (valid_) SaturatedHue(tint.s, tint.h, hue_);
}

Rgb Tint::Apply(uint8_t r, uint8_t g, uint8_t b) const {
  const double l = Lightness(r, g, b);
  if (!valid_ || l < 0 || l > 100) return {};
  return WithLightness(hue_, l);
}

void Tint::Apply(classlib::TPngPixel& p) const {
  const Rgb out = Apply(p.r, p.g, p.b);
  p.r = out.r, p.g = out.g, p.b = out.b;
}

}  // namespace vt::skin
