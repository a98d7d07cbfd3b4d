/*
 * Turns an uncompressed 24- or 32-bit BMP held in a string into a bitmap with four bytes per
 * pixel. The file loader reads the bytes and passes them to the parser, which checks the header
 * and the extent of the pixel data before it allocates or copies. A refused image, a missing file
 * and a read that throws a standard exception all come back as null.
 */
#include <climits>
#include <exception>
#include <optional>

#include "base/file_io.h"
#include "base/image_limits.h"
#include "crash/ui/nv_bitmap.h"

namespace vt::crash {
namespace {

// Each byte is cast to unsigned first, because a negative char would spread its sign over the
// higher bytes. The caller must have checked that at + 3 is in range.
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} | uint32_t{static_cast<uint8_t>(s[at + 1])} << 8 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 3])} << 24;
}
uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

}  // namespace

INVBitmap BitmapFromBmpImage(const std::string& image) {
  if (image.size() < 54 || image.compare(0, 2, "BM") != 0) return nullptr;
  const uint32_t offset = Le32(image, 10), header = Le32(image, 14);
  const int32_t width = static_cast<int32_t>(Le32(image, 18));
  const int32_t stated_height = static_cast<int32_t>(Le32(image, 22));
  const uint16_t bits = Le16(image, 28);
  const uint32_t compression = Le32(image, 30);
  if (header < 40 || (bits != 24 && bits != 32)) return nullptr;
  if (compression != 0 && !(compression == 3 && bits == 32)) return nullptr;
  if (stated_height == INT32_MIN) return nullptr;
  const int64_t height = stated_height < 0 ? -int64_t{stated_height} : stated_height;
  if (!base::AcceptableImageSize(width, height)) return nullptr;
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored as 16.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits / 8 + 3) & ~uint64_t{3};
  // Testing the offset first keeps the unsigned subtraction from wrapping.
  if (offset > image.size() || stride * height > image.size() - offset) return nullptr;
  INVBitmap bitmap = TINVBitmap::New(width, static_cast<int>(height));
  if (!bitmap) return nullptr;
  for (int64_t row = 0; row < height; ++row) {
    const char* src = image.data() + offset + row * stride;
    // A negative stated height means top row first, so with height 3 source row 0 goes to stored
    // row 2.
    const int stored = static_cast<int>(stated_height < 0 ? height - 1 - row : row);
    uint8_t* dst = bitmap->StoredRow(stored);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) dst[x * 4 + c] = static_cast<uint8_t>(src[x * (bits / 8) + c]);
      dst[x * 4 + 3] = 0;
    }
  }
  return bitmap;
}

INVBitmap LoadBitmapFile(const base::String& file_name) {
  try {
    const std::optional<std::string> image = base::ReadFileIfExists(file_name);
    return image ? BitmapFromBmpImage(*image) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace vt::crash
