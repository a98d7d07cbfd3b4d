// Windows BMP files for TBitmap: the uncompressed 24- and 32-bit forms the system's bitmaps
// take. Every size and offset read is checked against the data before it is used.
#include <cstring>
#include <vector>

#include "base/le.h"
#include "classlib/bitmap.h"
#include "classlib/error.h"
#include "classlib/image_limits.h"

namespace vt::classlib {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

[[noreturn]] void Invalid() {
  throw Error("Bitmap image is not valid");
}

}  // namespace

void TBitmap::LoadFromStream(base::Stream& stream) {
  const int64_t start = stream.Position();
  uint8_t head[kFileHeaderSize + kInfoHeaderSize];
  if (stream.Read(head, sizeof head) != sizeof head) Invalid();
  const uint8_t* info = head + kFileHeaderSize;
  if (head[0] != 'B' || head[1] != 'M' || base::Le32(info) < kInfoHeaderSize) Invalid();
  const int32_t width = static_cast<int32_t>(base::Le32(info + 4));
  const int32_t raw_height = static_cast<int32_t>(base::Le32(info + 8));
  const int bits = base::Le16(info + 14);
  const uint32_t compression = base::Le32(info + 16);
  const bool top_down = raw_height < 0;
  const int64_t height = top_down ? -int64_t{raw_height} : raw_height;
  // BI_BITFIELDS with 32 bits is what GDI writes for its B, G, R, A layout.
  const bool plain = compression == 0 || (compression == 3 && bits == 32);
  if (!AcceptableImageSize(width, height) || base::Le16(info + 12) != 1 ||
      (bits != 24 && bits != 32) || !plain) {
    Invalid();
  }
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const int64_t data_start = start + base::Le32(head + 10);
  // The pixel data must be there before memory is taken for it.
  if (stream.Size() - data_start < static_cast<int64_t>(stride * height)) Invalid();
  std::vector<uint8_t> data(stride * height);
  stream.SetPosition(data_start);
  if (stream.Read(data.data(), data.size()) != data.size()) Invalid();

  gdi::Surface pixels(width, static_cast<int>(height));
  for (int y = 0; y < pixels.Height(); ++y) {
    const uint8_t* src = data.data() + stride * (top_down ? y : height - 1 - y);
    auto* dst = reinterpret_cast<uint8_t*>(pixels.Row(y));
    if (bits == 32) {
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
      continue;
    }
    for (int x = 0; x < width; ++x, src += 3, dst += 4) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255;
    }
  }
  surface_ = std::move(pixels);
}

void TBitmap::SaveToStream(base::Stream& stream) const {
  const size_t row = static_cast<size_t>(Width()) * 4;
  const size_t data_size = row * Height();
  uint8_t head[kFileHeaderSize + kInfoHeaderSize] = {'B', 'M'};
  base::PutLe32(head + 2, static_cast<uint32_t>(sizeof head + data_size));
  base::PutLe32(head + 10, sizeof head);
  uint8_t* info = head + kFileHeaderSize;
  base::PutLe32(info, kInfoHeaderSize);
  base::PutLe32(info + 4, static_cast<uint32_t>(Width()));
  base::PutLe32(info + 8, static_cast<uint32_t>(Height()));  // bottom-up, as most readers expect
  base::PutLe16(info + 12, 1);
  base::PutLe16(info + 14, 32);
  base::PutLe32(info + 20, static_cast<uint32_t>(data_size));
  stream.WriteBuffer(head, sizeof head);
  for (int y = Height() - 1; y >= 0; --y) stream.WriteBuffer(Scanline(y), row);
}

}  // namespace vt::classlib
