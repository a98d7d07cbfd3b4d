/*
 * Keeps pictures as equally sized premultiplied surfaces. Both Add overloads first bring their
 * source to one premultiplied surface, which AddPieces cuts up and appends; Draw blends a piece by
 * its index.
 */
#include "classlib/image_list.h"

#include <algorithm>

#include "classlib/bitmap.h"
#include "classlib/png_image.h"
#include "platform/gdi/color.h"

namespace vt::classlib {
namespace {

// Stops at the first non-zero alpha byte. A bitmap without pixels also gives true, which is
// harmless since AddPieces then returns -1.
bool AllAlphaZero(const TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (row[x * 4 + 3]) return false;
    }
  }
  return true;
}

}  // namespace

TImageList::TImageList(int width, int height) : TImageList(nullptr, width, height) {}

TImageList::TImageList(TComponent* owner, int width, int height) : TComponent(owner) {
  SetSize(width, height);
}

void TImageList::SetSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Draw assumes that each stored piece has the current size, so the old ones cannot stay.
  images_.clear();
}

int TImageList::Add(const TBitmap& image) {
  const bool opaque = AllAlphaZero(image);
  gdi::Surface pixels(image.Width(), image.Height());
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = image.Scanline(y);
    uint32_t* out = pixels.Row(y);
    for (int x = 0; x < image.Width(); ++x, p += 4) {
      out[x] = gdi::PremultipliedPixel(p[2], p[1], p[0], opaque ? 255 : p[3]);
    }
  }
  return AddPieces(pixels);
}

int TImageList::Add(const TPngImage& image) {
  return AddPieces(image.Premultiplied());
}

int TImageList::AddPieces(const gdi::Surface& image) {
  if (image.Empty()) return -1;
  const int first = Count();
  // Whole pieces only: at list width 16 a picture 40 wide gives 2 and its last 8 columns are
  // dropped, while one 10 wide still gives 1.
  const int pieces = std::max(image.Width() / width_, 1);
  for (int i = 0; i < pieces; ++i) {
    gdi::Surface piece(width_, height_);
    gdi::CopyBlock(piece, 0, 0, width_, height_, image, i * width_, 0, {0, 0, width_, height_});
    images_.push_back(std::move(piece));
  }
  return first;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  const uint8_t alpha = enabled ? 255 : 128;
  canvas.AlphaBlend({x, y, x + width_, y + height_}, images_[index], {0, 0, width_, height_},
                    {gdi::kAcSrcOver, 0, alpha, gdi::kAcSrcAlpha});
}

void TImageList::AddImages(const TPngImage* strip) {
  if (strip) Add(*strip);
}

}  // namespace vt::classlib
