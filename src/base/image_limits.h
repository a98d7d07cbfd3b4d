// The largest pictures the decoders accept. A file states its own size; these keep a few
// bytes of header from asking for gigabytes before the data has shown it is real. The class
// library's decoders and the raster bitmap's BMP reader share them.
#pragma once

#include <cstdint>

namespace vt::base {

inline constexpr int kMaxImageSide = 32768;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;  // 256 MB of 32-bit pixels

inline bool AcceptableImageSize(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace vt::base
