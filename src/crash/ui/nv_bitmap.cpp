/*
 * Builds, reads and writes pixels of a bottom-up 32-bit picture, and turns it into file bytes,
 * files or scaled copies. New is where the header and the pixel buffer get their matching sizes;
 * FromSurface and Scaled both start from it and then fill the buffer. Callers count rows from the
 * top, and Pixel and SetPixel turn that into the stored order. The file writers build the whole
 * image in memory before they touch the disk.
 */
#include "crash/ui/nv_bitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/fd.h"
#include "base/image_limits.h"
#include "crash/ui/mitchell.h"
#include "crash/ui/png_writer.h"

namespace vt::crash {

INVBitmap TINVBitmap::New(int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  if (width > 0 && height > 0 && !base::AcceptableImageSize(width, height)) return nullptr;
  // One zero side clears both, so New(100, 0) has width 0 too and a test of the width alone, as in
  // Scaled, finds an empty picture.
  if (width == 0 || height == 0) width = height = 0;
  INVBitmap bitmap(new TINVBitmap());
  bitmap->FInfo.biWidth = width;
  bitmap->FInfo.biHeight = height;
  bitmap->FInfo.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  bitmap->FPixels.assign(bitmap->FInfo.biSizeImage, 0);
  return bitmap;
}

INVBitmap TINVBitmap::FromSurface(const gdi::Surface& surface) {
  INVBitmap bitmap = New(surface.Width(), surface.Height());
  if (!bitmap) return nullptr;
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x) bitmap->SetPixel(x, y, surface.Pixel(x, y));
  return bitmap;
}

uint32_t TINVBitmap::Pixel(int x, int y) const {
  // With a height of 10, y = 0 is stored row 9. Coordinates are not checked, so they must lie
  // inside the picture.
  const uint8_t* p = StoredRow(PixelHeight() - 1 - y) + x * 4;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

void TINVBitmap::SetPixel(int x, int y, uint32_t rgb) {
  uint8_t* p = StoredRow(PixelHeight() - 1 - y) + x * 4;
  p[0] = static_cast<uint8_t>(rgb);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb >> 16);
  p[3] = 0;
}

bool TINVBitmap::PaintTo(gdi::Surface& target, int x, int y) const {
  // At x = -5 a picture 20 wide covers target columns 0 to 14, starting with its own column 5.
  // Wholly outside, the ranges are empty and nothing is drawn.
  const int x0 = std::max(x, 0), x1 = std::min(x + PixelWidth(), target.Width());
  const int y0 = std::max(y, 0), y1 = std::min(y + PixelHeight(), target.Height());
  for (int ty = y0; ty < y1; ++ty)
    for (int tx = x0; tx < x1; ++tx) target.SetPixel(tx, ty, 0xFF000000u | Pixel(tx - x, ty - y));
  return true;
}

namespace {

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

bool WriteWholeFile(const base::String& file_name, const std::string& image) {
  const std::string path = base::ToUtf8(file_name);
  base::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return false;
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from where it stopped.
  while (done < image.size()) {
    const ssize_t n = write(fd.get(), image.data() + done, image.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Closing can report a late write error, so it counts towards success. On failure the incomplete
  // file is removed.
  const bool ok = done == image.size() && fd.Close() == 0;
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace

std::string TINVBitmap::BmpFileImage() const {
  std::string out = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header: a 2 × 2 picture has 16 pixel bytes
  // and makes a file of 70.
  PutLe(out, FInfo.biSizeImage + 54, 4);
  PutLe(out, 0, 2);
  PutLe(out, 0, 2);
  PutLe(out, 54, 4);
  PutLe(out, FInfo.biSize, 4);
  PutLe(out, static_cast<uint32_t>(FInfo.biWidth), 4);
  PutLe(out, static_cast<uint32_t>(FInfo.biHeight), 4);
  PutLe(out, FInfo.biPlanes, 2);
  PutLe(out, FInfo.biBitCount, 2);
  PutLe(out, FInfo.biCompression, 4);
  PutLe(out, FInfo.biSizeImage, 4);
  PutLe(out, static_cast<uint32_t>(FInfo.biXPelsPerMeter), 4);
  PutLe(out, static_cast<uint32_t>(FInfo.biYPelsPerMeter), 4);
  PutLe(out, FInfo.biClrUsed, 4);
  PutLe(out, FInfo.biClrImportant, 4);
  out.append(reinterpret_cast<const char*>(FPixels.data()), FPixels.size());
  return out;
}

std::string TINVBitmap::PngFileImage(uint8_t level) const {
  return BuildPngImage(PixelWidth(), PixelHeight(), FPixels, level);
}

bool TINVBitmap::WriteBmpFile(const base::String& file_name) const {
  return WriteWholeFile(file_name, BmpFileImage());
}

bool TINVBitmap::WritePngFile(const base::String& file_name, uint8_t level) const {
  const std::string image = PngFileImage(level);
  // An empty image stops here, before opening would truncate an existing file.
  return !image.empty() && WriteWholeFile(file_name, image);
}

INVBitmap TINVBitmap::Scaled(int max_width, int max_height) const {
  const int64_t w = PixelWidth(), h = PixelHeight();
  int64_t new_w = std::max(max_width, 0), new_h = std::max(max_height, 0);
  if (w == 0 || h == 0 || new_w == 0 || new_h == 0) return New(0, 0);
  // The side with the larger reduction decides, compared in 16.16 fixed point. 1600 × 1200 into
  // 800 × 400 gives factors 2 and 3, so the height stays 400 and the width becomes 400 * 1600 /
  // 1200 = 533.
  if (new_h < new_w * h / w || new_w < new_h * w / h) {
    if (h * 65536 / new_h < w * 65536 / new_w)
      new_h = new_w * h / w;
    else
      new_w = new_h * w / h;
  }
  INVBitmap scaled = New(static_cast<int>(new_w), static_cast<int>(new_h));
  if (!scaled) return nullptr;
  // Rounding down can leave no area: 1000 × 1 into 100 × 100 gives height 0. The resampler needs
  // positive sizes.
  if (scaled->PixelWidth() > 0)
    ResampleMitchell(FPixels.data(), PixelWidth(), PixelHeight(), scaled->FPixels.data(),
                     scaled->PixelWidth(), scaled->PixelHeight());
  return scaled;
}

}  // namespace vt::crash
