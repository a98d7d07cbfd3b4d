// BMP files of the bitmap: a 54-byte header and 32-bit rows, bottom-up or top-down; and the
// width-height-pixels form of the form stream's "Data" property. Sizes read from a stream are
// checked before anything is allocated, and the bitmap changes only once all pixels are read.
#include <climits>
#include <cstring>

#include "base/image_limits.h"
#include "base/le.h"
#include "raster/bitmap.h"
#include "raster/error.h"

namespace vt::VT_RASTER_NS {
namespace {

// 14 bytes of file header plus 40 bytes of info header. The pixels follow at once, so SaveToStream
// also writes this number as their offset.
constexpr size_t kHeaderSize = 54;

// Fills a new vector in top-down order whatever the order of the stream, so a throw part-way
// leaves nothing for the caller to undo.
std::vector<TColor32> ReadPixels(base::Stream& stream, int width, int height, bool bottom_up) {
  if (!base::AcceptableImageSize(width, height)) throw Error("Invalid bitmap size");
  std::vector<TColor32> pixels(static_cast<size_t>(width) * height);
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int i = 0; i < height; ++i) {
    // With height 3 and bottom_up, the stream's rows 0, 1, 2 land in rows 2, 1, 0.
    const int y = bottom_up ? height - 1 - i : i;
    if (stream.Read(pixels.data() + static_cast<size_t>(y) * width, row_bytes) != row_bytes) {
      throw Error("Bitmap data is incomplete");
    }
  }
  return pixels;
}

}  // namespace

void TCustomBitmap32::SaveToStream(base::Stream& stream, bool bottom_up) const {
  // Rows of 4-byte pixels already meet the 4-byte row alignment of BMP, so no padding is counted
  // or written: 2 x 3 pixels give 24 bytes and a file size of 78.
  const uint32_t image_size = static_cast<uint32_t>(width_) * height_ * 4;
  // The initialiser zeroes the rest, so fields not set below stay 0, among them the compression at
  // offset 30, which LoadFromStream requires to be 0.
  uint8_t h[kHeaderSize] = {'B', 'M'};
  base::PutLe32(h + 2, static_cast<uint32_t>(kHeaderSize) + image_size);
  base::PutLe32(h + 10, kHeaderSize);
  base::PutLe32(h + 14, 40);
  base::PutLe32(h + 18, static_cast<uint32_t>(width_));
  // A negative height marks top-down rows; LoadFromStream takes the row order back from this sign.
  base::PutLe32(h + 22, static_cast<uint32_t>(bottom_up ? height_ : -height_));
  base::PutLe16(h + 26, 1);
  base::PutLe16(h + 28, 32);
  base::PutLe32(h + 34, image_size);
  stream.WriteBuffer(h, kHeaderSize);
  const size_t row_bytes = static_cast<size_t>(width_) * 4;
  if (!bottom_up) {
    stream.WriteBuffer(bits_, row_bytes * height_);
    return;
  }
  for (int y = height_ - 1; y >= 0; --y) stream.WriteBuffer(bits_ + y * width_, row_bytes);
}

void TCustomBitmap32::LoadFromStream(base::Stream& stream) {
  uint8_t h[kHeaderSize];
  const size_t got = stream.Read(h, kHeaderSize);
  // The length is tested first, so a short read never leads to a look at unfilled bytes of h.
  if (got != kHeaderSize || h[0] != 'B' || h[1] != 'M' || base::Le16(h + 26) != 1 ||
      base::Le16(h + 28) != 32 || base::Le32(h + 30) != 0) {
    // Goes back by the bytes really read, which may be fewer than 54, so LoadOtherBitmap starts
    // where this call did.
    stream.Seek(-static_cast<int64_t>(got), base::SeekOrigin::Current);
    LoadOtherBitmap(stream);
    return;
  }
  const auto width = static_cast<int32_t>(base::Le32(h + 18));
  const auto height = static_cast<int32_t>(base::Le32(h + 22));
  // INT_MIN has no positive counterpart in an int, so it must be refused before the negation
  // below.
  if (height == INT_MIN) throw Error("Invalid bitmap size");
  const bool bottom_up = height > 0;
  const int rows = bottom_up ? height : -height;
  const std::vector<TColor32> pixels = ReadPixels(stream, width, rows, bottom_up);
  TakePixels(width, rows, pixels);
  Changed();
}

void TCustomBitmap32::SaveToFile(const base::String& name, bool bottom_up) const {
  base::FileStream file(name, base::FileMode::Create);
  SaveToStream(file, bottom_up);
}

void TCustomBitmap32::WritePixelData(base::Stream& stream) const {
  uint8_t h[8];
  base::PutLe32(h, static_cast<uint32_t>(width_));
  base::PutLe32(h + 4, static_cast<uint32_t>(height_));
  stream.WriteBuffer(h, 8);
  stream.WriteBuffer(bits_, static_cast<size_t>(width_) * height_ * 4);
}

void TCustomBitmap32::ReadPixelData(base::Stream& stream) {
  // The destructor calls Changed on every way out: the early return, the normal end and an
  // exception.
  struct End {
    TCustomBitmap32* self;
    ~End() { self->Changed(); }
  } end{this};
  uint8_t h[8];
  stream.ReadBuffer(h, 8);
  const auto width = static_cast<int32_t>(base::Le32(h));
  const auto height = static_cast<int32_t>(base::Le32(h + 4));
  // An empty bitmap is stored as its two sizes alone, so there are no rows to read.
  if (width == 0 || height == 0) {
    SetSize(width, height);
    return;
  }
  const std::vector<TColor32> pixels = ReadPixels(stream, width, height, false);
  TakePixels(width, height, pixels);
}

// Compares the saved forms: the header covers the sizes, the rest the pixels. Two empty bitmaps
// are equal whatever their classes; otherwise both must share one class descriptor.
bool TCustomBitmap32::Equal(const TCustomBitmap32& other) const {
  if (Empty() && other.Empty()) return true;
  if (Empty() || other.Empty() || &ClassType() != &other.ClassType()) return false;
  base::MemoryStream a, b;
  SaveToStream(a);
  other.SaveToStream(b);
  return a.Bytes() == b.Bytes();
}

}  // namespace vt::VT_RASTER_NS
