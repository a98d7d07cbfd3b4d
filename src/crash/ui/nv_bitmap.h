// The crash reporter's screenshot: a 32-bit picture stored bottom-up (B, G, R and a zero byte
// per pixel) that paints itself, becomes a .bmp or .png file image and makes scaled copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/gdi/surface.h"

namespace vt::crash {

// The 40-byte header of a device-independent bitmap, as a .bmp file carries it.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows stored bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 32;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

class TINVBitmap;
using INVBitmap = std::shared_ptr<TINVBitmap>;

class TINVBitmap {
 public:
  // A black picture of width × height; nil when the size is negative or too large. A zero
  // size gives an empty picture.
  static INVBitmap New(int width, int height);
  // The picture of an opaque surface (alpha dropped).
  static INVBitmap FromSurface(const gdi::Surface& surface);

  int32_t PixelWidth() const { return FInfo.biWidth; }
  int32_t PixelHeight() const { return FInfo.biHeight; }
  const BitmapInfoHeader& Info() const { return FInfo; }

  // Row `y` counted from the bottom, as stored.
  uint8_t* StoredRow(int y) { return FPixels.data() + static_cast<size_t>(y) * PixelWidth() * 4; }
  const uint8_t* StoredRow(int y) const {
    return FPixels.data() + static_cast<size_t>(y) * PixelWidth() * 4;
  }
  // The pixel at (x, y) from the top-left, as 0x00RRGGBB.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgb);

  // Copies the whole picture opaque into `target` with its top-left at (x, y), clipped.
  bool PaintTo(gdi::Surface& target, int x, int y) const;
  std::string BmpFileImage() const;
  // Empty when no PNG could be made. Levels: see png_writer.h.
  std::string PngFileImage(uint8_t level) const;
  bool WriteBmpFile(const base::String& file_name) const;
  bool WritePngFile(const base::String& file_name, uint8_t level) const;
  // A copy fitted into max_width × max_height keeping the aspect ratio (it may grow), resampled
  // with the Mitchell filter; an empty picture when the fitted size has no area.
  INVBitmap Scaled(int max_width, int max_height) const;

 private:
  TINVBitmap() = default;

  BitmapInfoHeader FInfo;
  std::vector<uint8_t> FPixels;
};

// Reads a .bmp file back (uncompressed 24- or 32-bit, either row order); nil when it is not one.
INVBitmap LoadBitmapFile(const base::String& file_name);
// The same from the bytes of a file.
INVBitmap BitmapFromBmpImage(const std::string& image);

}  // namespace vt::crash
