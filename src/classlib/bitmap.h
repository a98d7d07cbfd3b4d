// The class library's bitmap with the 32-bit pixel format (TBitmap, pf32bit): top-down rows of
// 4-byte pixels in the order B, G, R, A, and a canvas that draws on them.
//
// The bytes are whatever their writer put there, as in a 32-bit DIB: the bitmap neither
// premultiplies nor un-premultiplies. AlphaFormat only says how the bitmap draws itself onto
// another canvas: afIgnored copies all four bytes (a plain StretchBlt), afPremultiplied blends
// with per-pixel alpha and then expects premultiplied colour. A bitmap pushed to a layered
// window must hold premultiplied colour, as UpdateLayeredWindow wants.
#pragma once

#include <cstdint>
#include <memory>

#include "classlib/canvas.h"
#include "classlib/graphic.h"
#include "platform/gdi/surface.h"

namespace vt::classlib {

enum class TAlphaFormat { afIgnored, afPremultiplied };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap&) = delete;

  std::string ClassName() const override { return "TBitmap"; }
  int Width() const override { return surface_.Width(); }
  int Height() const override { return surface_.Height(); }
  // A new size clears every byte of every pixel to 0; a negative side counts as 0.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }

  // Row y: Width() pixels of B, G, R, A. The caller keeps 0 <= y < Height().
  uint8_t* Scanline(int y) { return reinterpret_cast<uint8_t*>(surface_.Row(y)); }
  const uint8_t* Scanline(int y) const { return reinterpret_cast<const uint8_t*>(surface_.Row(y)); }

  TCanvas& Canvas() { return *canvas_; }
  gdi::Surface& Surface() { return surface_; }
  const gdi::Surface& Surface() const { return surface_; }

  TAlphaFormat AlphaFormat() const { return alpha_format_; }
  void SetAlphaFormat(TAlphaFormat format) { alpha_format_ = format; }

  // Reads and writes Windows BMP files: uncompressed 24- and 32-bit images (24-bit ones load
  // opaque); bad data raises Error.
  void LoadFromStream(base::Stream& stream) override;
  void SaveToStream(base::Stream& stream) const override;
  void Assign(const TPersistent* source) override;

 protected:
  void AssignTo(TPersistent& dest) const override;
  void Draw(TCanvas& canvas, const gdi::Rect& rect) const override;

 private:
  gdi::Surface surface_;
  std::unique_ptr<TCanvas> canvas_;
  TAlphaFormat alpha_format_ = TAlphaFormat::afIgnored;
};

}  // namespace vt::classlib
