/*
 * Keeps colour and alpha in separate planes and joins them only on the way out, for saving,
 * drawing or copying to a bitmap. Reset sizes both planes and sets the colour type, which decides
 * whether alpha rows exist, so it must run before rows are filled. The canvas is bound to the
 * colour surface for the life of the object.
 */
#include "classlib/png_image.h"

#include <cstring>

#include "classlib/bitmap.h"
#include "classlib/error.h"
#include "classlib/png_codec.h"
#include "platform/gdi/color.h"

namespace vt::classlib {

TPngImage::TPngImage() : canvas_(std::make_unique<TCanvas>(color_)) {}

// The copy gets a canvas on its own surface; sharing the other's would draw into the wrong image.
// color_ is declared before canvas_, so it exists by then.
TPngImage::TPngImage(const TPngImage& other)
    : TGraphic(other),
      color_(other.color_),
      alpha_(other.alpha_),
      color_type_(other.color_type_),
      bit_depth_(other.bit_depth_),
      canvas_(std::make_unique<TCanvas>(color_)) {}

std::unique_ptr<TPngImage> TPngImage::CreateBlank(int color_type, int bit_depth, int width,
                                                  int height) {
  if ((color_type != COLOR_RGB && color_type != COLOR_RGBALPHA) ||
      (bit_depth != 8 && bit_depth != 16) || width < 0 || height < 0) {
    throw Error("Invalid colour type, bit depth or size for a blank PNG image");
  }
  auto png = std::make_unique<TPngImage>();
  png->Reset(width, height, color_type, bit_depth);
  return png;
}

void TPngImage::Reset(int width, int height, int color_type, int bit_depth) {
  color_.Resize(width, height);
  color_type_ = color_type;
  bit_depth_ = bit_depth;
  // Runs after the size and type are set, as it reads both. A 10 by 4 image with alpha gets 40
  // zero bytes, fully transparent; one without gets an empty plane.
  alpha_.assign(HasAlpha() ? static_cast<size_t>(Width()) * Height() : 0, 0);
}

void TPngImage::CreateAlpha() {
  if (HasAlpha()) return;
  color_type_ = COLOR_RGBALPHA;
  alpha_.assign(static_cast<size_t>(Width()) * Height(), 255);
}

void TPngImage::Assign(const TPersistent* source) {
  if (auto* png = dynamic_cast<const TPngImage*>(source)) {
    if (png == this) return;
    // Copies into the existing surface and leaves canvas_ alone, since it already refers to
    // color_.
    color_ = png->color_;
    alpha_ = png->alpha_;
    color_type_ = png->color_type_;
    bit_depth_ = png->bit_depth_;
    return;
  }
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    Reset(bitmap->Width(), bitmap->Height(), COLOR_RGB, 8);
    for (int y = 0; y < Height(); ++y) {
      uint32_t* row = color_.Row(y);
      const uint32_t* from = bitmap->Surface().Row(y);
      // Overwrites the top byte, so 0x00112233 becomes 0xFF112233 and any alpha in the bitmap is
      // dropped.
      for (int x = 0; x < Width(); ++x) row[x] = from[x] | 0xFF000000u;
    }
    return;
  }
  TGraphic::Assign(source);
}

void TPngImage::AssignTo(TPersistent& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return TGraphic::AssignTo(dest);
  bitmap->SetSize(Width(), Height());
  bitmap->SetAlphaFormat(TAlphaFormat::afIgnored);
  for (int y = 0; y < Height(); ++y) RowToBgra(y, Width(), bitmap->Scanline(y));
}

void TPngImage::RowToBgra(int y, int count, uint8_t* out) const {
  const TPngPixel* row = Scanline(y);
  const uint8_t* alpha = AlphaScanline(y);
  for (int x = 0; x < count; ++x, out += 4) {
    out[0] = row[x].b, out[1] = row[x].g, out[2] = row[x].r;
    out[3] = alpha ? alpha[x] : 255;
  }
}

gdi::Surface TPngImage::Premultiplied() const {
  gdi::Surface out(Width(), Height());
  for (int y = 0; y < Height(); ++y) {
    const TPngPixel* row = Scanline(y);
    const uint8_t* alpha = AlphaScanline(y);
    uint32_t* to = out.Row(y);
    // Scales colour by alpha: red 200 at alpha 128 becomes about 100.
    for (int x = 0; x < Width(); ++x)
      to[x] = gdi::PremultipliedPixel(row[x].r, row[x].g, row[x].b, alpha ? alpha[x] : 255);
  }
  return out;
}

void TPngImage::Draw(TCanvas& canvas, const gdi::Rect& rect) const {
  canvas.AlphaBlend(rect, Premultiplied(), {0, 0, Width(), Height()},
                    {gdi::kAcSrcOver, 0, 255, gdi::kAcSrcAlpha});
}

void TPngImage::LoadFromStream(base::Stream& stream) {
  // Decoding comes before Reset, so data that raises an error leaves the current image untouched.
  const png_codec::Pixels pixels = png_codec::Decode(stream);
  Reset(pixels.width, pixels.height, pixels.has_alpha ? COLOR_RGBALPHA : COLOR_RGB, 8);
  const uint8_t* p = pixels.bgra.data();
  for (int y = 0; y < Height(); ++y) {
    TPngPixel* row = Scanline(y);
    uint8_t* alpha = AlphaScanline(y);
    for (int x = 0; x < Width(); ++x, p += 4) {
      row[x] = {p[0], p[1], p[2], 255};
      if (alpha) alpha[x] = p[3];
    }
  }
}

void TPngImage::SaveToStream(base::Stream& stream) const {
  png_codec::Pixels pixels;
  pixels.width = Width();
  pixels.height = Height();
  pixels.has_alpha = HasAlpha();
  pixels.bgra.resize(static_cast<size_t>(Width()) * Height() * 4);
  const size_t stride = static_cast<size_t>(Width()) * 4;
  for (int y = 0; y < Height(); ++y) RowToBgra(y, Width(), pixels.bgra.data() + y * stride);
  // Rows are 8-bit even when bit_depth_ is 16; the encoder then repeats each byte, so 0x80 is
  // written as 0x8080.
  png_codec::Encode(stream, pixels, bit_depth_);
}

}  // namespace vt::classlib
