// The class library's PNG image (TPngImage) as the skin code sees it: rows of 8-bit B, G, R
// colour (the scanline) and, apart from them, a plane of 8-bit alpha bytes (the alpha
// scanline), both not premultiplied. The colour rows are the surface of the image's canvas,
// so drawing on the canvas changes colour and never alpha.
//
// Loaded images are expanded to 8 bits: colour type 6 when the file had any transparency
// (alpha channel or tRNS), else 2. Blank images keep the colour type and bit depth they were
// created with; a bit depth of 16 is written to the file as 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/canvas.h"
#include "classlib/graphic.h"
#include "platform/gdi/surface.h"

namespace vt::classlib {

// Colour types, with their values in the PNG header.
inline constexpr int COLOR_GRAYSCALE = 0;
inline constexpr int COLOR_RGB = 2;
inline constexpr int COLOR_PALETTE = 3;
inline constexpr int COLOR_GRAYSCALEALPHA = 4;
inline constexpr int COLOR_RGBALPHA = 6;

enum class TPngTransparencyMode { ptmNone, ptmPartial };

// One pixel of a colour row. The fourth byte belongs to the canvas and is not alpha.
struct TPngPixel {
  uint8_t b;
  uint8_t g;
  uint8_t r;
  uint8_t reserved;
};
static_assert(sizeof(TPngPixel) == 4);

class TBitmap;

class TPngImage : public TGraphic {
 public:
  TPngImage();
  TPngImage(const TPngImage& other);
  TPngImage& operator=(const TPngImage&) = delete;

  // A black, fully transparent image (colour type 6) or a black one (type 2). Other colour
  // types, bit depths other than 8 and 16, or a negative side raise Error.
  static std::unique_ptr<TPngImage> CreateBlank(int color_type, int bit_depth, int width,
                                                int height);

  std::string ClassName() const override { return "TPngImage"; }
  int Width() const override { return color_.Width(); }
  int Height() const override { return color_.Height(); }
  int ColorType() const { return color_type_; }
  int BitDepth() const { return bit_depth_; }
  bool HasAlpha() const { return color_type_ == COLOR_RGBALPHA; }
  TPngTransparencyMode TransparencyMode() const {
    return HasAlpha() ? TPngTransparencyMode::ptmPartial : TPngTransparencyMode::ptmNone;
  }

  // Row y of the colour (0 <= y < Height(), which the caller keeps).
  TPngPixel* Scanline(int y) { return reinterpret_cast<TPngPixel*>(color_.Row(y)); }
  const TPngPixel* Scanline(int y) const {
    return reinterpret_cast<const TPngPixel*>(color_.Row(y));
  }
  // Row y of the alpha plane; null when the image has no alpha channel.
  uint8_t* AlphaScanline(int y) { return HasAlpha() ? AlphaRow(y) : nullptr; }
  const uint8_t* AlphaScanline(int y) const {
    return HasAlpha() ? alpha_.data() + static_cast<size_t>(y) * Width() : nullptr;
  }
  // The first `count` pixels of row y (count <= Width()) as B, G, R, A bytes, A 255 without an
  // alpha channel, not premultiplied.
  void RowToBgra(int y, int count, uint8_t* out) const;
  // Gives an image without alpha an opaque alpha channel (colour type 6); else nothing.
  void CreateAlpha();
  // The picture as a premultiplied surface (opaque without an alpha channel), as it is drawn.
  gdi::Surface Premultiplied() const;

  TCanvas& Canvas() { return *canvas_; }

  // From a TPngImage: a copy. From a TBitmap: its B, G, R bytes, colour type 2, no alpha.
  void Assign(const TPersistent* source) override;
  void LoadFromStream(base::Stream& stream) override;
  void SaveToStream(base::Stream& stream) const override;

 protected:
  // Into a TBitmap: B, G, R and the alpha (255 without an alpha channel), not premultiplied.
  void AssignTo(TPersistent& dest) const override;
  // Source-over with the image's alpha, scaled to the rectangle (nearest pixel). The colour
  // is premultiplied on the way, so the destination's alpha is composed as well: a cleared
  // 32-bit bitmap ends up holding the premultiplied picture a layered window shows.
  void Draw(TCanvas& canvas, const gdi::Rect& rect) const override;

 private:
  void Reset(int width, int height, int color_type, int bit_depth);
  uint8_t* AlphaRow(int y) { return alpha_.data() + static_cast<size_t>(y) * Width(); }

  gdi::Surface color_;
  std::vector<uint8_t> alpha_;  // Width() * Height() bytes when HasAlpha()
  int color_type_ = COLOR_RGB;
  int bit_depth_ = 8;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vt::classlib
