// JPEG pictures (TJPEGImage), decoded with libjpeg-turbo into an opaque 32-bit bitmap. The
// system only reads them, so saving raises Error.
#pragma once

#include "classlib/bitmap.h"
#include "classlib/graphic.h"

namespace vt::classlib {

class TJPEGImage : public TGraphic {
 public:
  std::string ClassName() const override { return "TJPEGImage"; }
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  const TBitmap& Bitmap() const { return bitmap_; }

  // Reads the rest of the stream as one JPEG file; bad data raises Error and keeps the picture.
  void LoadFromStream(base::Stream& stream) override;
  void SaveToStream(base::Stream& stream) const override;
  void Assign(const TPersistent* source) override;

 protected:
  void AssignTo(TPersistent& dest) const override;
  void Draw(TCanvas& canvas, const gdi::Rect& rect) const override;

 private:
  TBitmap bitmap_;
};

}  // namespace vt::classlib
