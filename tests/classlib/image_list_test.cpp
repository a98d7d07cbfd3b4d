#include "classlib/image_list.h"

#include <gtest/gtest.h>

#include "classlib/bitmap.h"
#include "classlib/png_image.h"

namespace vt::classlib {
namespace {

uint32_t Pixel(const TBitmap& b, int x, int y) {
  return b.Surface().Pixel(x, y);
}

// A strip of two 2x1 images: opaque red then green at alpha 0 and 102.
std::unique_ptr<TPngImage> Strip() {
  auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, 4, 1);
  const TPngPixel red{0, 0, 255, 0}, green{0, 255, 0, 0};
  const uint8_t alpha[] = {255, 255, 0, 102};
  for (int x = 0; x < 4; ++x) {
    png->Scanline(0)[x] = x < 2 ? red : green;
    png->AlphaScanline(0)[x] = alpha[x];
  }
  return png;
}

TEST(ImageList, CutsAddedImagesIntoPiecesOfItsWidth) {
  TImageList list(2, 1);
  EXPECT_EQ(list.Add(*Strip()), 0);
  EXPECT_EQ(list.Add(*Strip()), 2);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Add(TBitmap()), -1);
  list.SetSize(3, 3);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, DrawsNormalAndDisabledWithAlpha) {
  TImageList list(2, 1);
  list.Add(*Strip());
  TBitmap target(4, 2);
  target.Canvas().FillRect({0, 0, 4, 2}, gdi::MakeRgb(0, 0, 200));  // opaque blue
  list.Draw(target.Canvas(), 0, 0, 0);
  list.Draw(target.Canvas(), 2, 0, 1);
  list.Draw(target.Canvas(), 0, 1, 0, /*enabled=*/false);
  list.Draw(target.Canvas(), 2, 1, 5);  // no such image: nothing drawn
  EXPECT_EQ(Pixel(target, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(target, 2, 0), 0xFF0000C8u);  // alpha 0 leaves blue
  EXPECT_EQ(Pixel(target, 3, 0), 0xFF006678u);  // 102 of green over 200 blue
  EXPECT_EQ(Pixel(target, 0, 1), 0xFF800064u);  // half of red over blue
  EXPECT_EQ(Pixel(target, 2, 1), 0xFF0000C8u);
}

TEST(ImageList, BitmapWithoutAlphaIsAddedOpaque) {
  TImageList list(1, 1);
  TBitmap bitmap(2, 1);
  bitmap.Scanline(0)[0] = 9;  // colour only, every alpha byte 0
  list.Add(bitmap);
  bitmap.Scanline(0)[7] = 51;  // one alpha byte set: alpha counts
  list.Add(bitmap);
  TBitmap target(4, 1);
  for (int i = 0; i < 4; ++i) list.Draw(target.Canvas(), i, 0, i);
  EXPECT_EQ(Pixel(target, 0, 0), 0xFF000009u);
  EXPECT_EQ(Pixel(target, 1, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(target, 2, 0), 0x00000000u);
  EXPECT_EQ(Pixel(target, 3, 0), 0x33000000u);
}

}  // namespace
}  // namespace vt::classlib
