// A 32-bit drawing surface in memory: BGRA, premultiplied alpha, top-down rows, no padding
// (the layout cairo calls ARGB32 on a little-endian machine). Every window pushes one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::gdi {

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height) { Resize(width, height); }

  void Resize(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return width_ * 4; }
  bool Empty() const { return pixels_.empty(); }

  // One pixel as 0xAARRGGBB, premultiplied.
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, uint32_t argb) { Row(y)[x] = argb; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace vt::gdi
