/*
 * Checks how TPicture loads graphics from files, keeps its graphic when a load fails and copies on
 * Assign, and what message an assignment between unrelated graphics gives. The files are written
 * to a temporary directory by the fixture writers or by TBitmap itself, and some are then cut or
 * altered byte by byte to make them bad.
 */
#include "classlib/picture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/temp_dir.h"
#include "classlib/bitmap.h"
#include "classlib/error.h"
#include "classlib/image_files.h"
#include "classlib/jpeg_image.h"
#include "classlib/png_image.h"

namespace vt::classlib {
namespace {

TEST(Picture, TellsTheFormatByContentNotByName) {
  test::TempDir dir;
  dir.Write("png.jpg", test::WritePng(test::Png(1, 1, 2, 8, {1, 2, 3})));
  dir.Write("jpeg.png", test::WriteJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 200)));
  TPicture picture;
  picture.LoadFromFile(dir.UPath("png.jpg"));
  ASSERT_NE(picture.Png(), nullptr);
  EXPECT_EQ(picture.Png()->Scanline(0)[0].r, 1);

  picture.LoadFromFile(dir.UPath("jpeg.png"));
  auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(picture.Width(), 8);
  // The last pixel: row 7, then seven pixels of four bytes. JPEG is lossy, so the colours may be
  // off by 2, while alpha must be exactly 255.
  const uint8_t* p = jpeg->Bitmap().Scanline(7) + 7 * 4;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 200, 2);
  EXPECT_EQ(p[3], 255);
}

TEST(Picture, UnknownOrBadDataRaisesAndKeepsTheGraphic) {
  test::TempDir dir;
  dir.Write("a.png", test::WritePng(test::Png(1, 1, 2, 8, {1, 2, 3})));
  dir.Write("text.png", "hello");
  std::string jpeg = test::WriteJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 9));
  // Forty bytes keep the JPEG signature but end before any picture data, so the format can be
  // recognised and the decoding still has to fail.
  dir.Write("cut.jpg", jpeg.substr(0, 40));
  TPicture picture;
  picture.LoadFromFile(dir.UPath("a.png"));
  TGraphic* kept = picture.Graphic();
  EXPECT_THROW(picture.LoadFromFile(dir.UPath("text.png")), Error);
  EXPECT_THROW(picture.LoadFromFile(dir.UPath("cut.jpg")), Error);
  // Compares pointers: the very same object must remain, not an equal one loaded again.
  EXPECT_EQ(picture.Graphic(), kept);
}

TEST(Picture, BitmapFilesRoundTripAndAssignCopies) {
  test::TempDir dir;
  TBitmap bitmap(2, 3);
  for (int y = 0; y < 3; ++y) {
    // Two pixels of four bytes a row, numbered 0 to 23 over the bitmap, so swapped rows or
    // channels would show.
    for (int i = 0; i < 8; ++i) bitmap.Scanline(y)[i] = static_cast<uint8_t>(y * 8 + i);
  }
  bitmap.SaveToFile(dir.UPath("b.bmp"));
  TPicture picture;
  picture.LoadFromFile(dir.UPath("b.bmp"));
  ASSERT_NE(picture.Bitmap(), nullptr);
  TPicture copy;
  copy.Assign(&picture);
  ASSERT_NE(copy.Bitmap(), nullptr);
  EXPECT_NE(copy.Bitmap(), picture.Bitmap());
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(copy.Bitmap()->Scanline(y), bitmap.Scanline(y), 8), 0) << y;
  }
}

TEST(Picture, BitmapHeaderClaimingMoreThanTheFileHoldsIsRefused) {
  test::TempDir dir;
  TBitmap bitmap(4, 4);
  bitmap.SaveToFile(dir.UPath("b.bmp"));
  std::string bytes = dir.Read("b.bmp");
  bytes[18 + 1] = 0x40;  // width 4 -> 16388, height stays 4: far more than the file holds
  dir.Write("wide.bmp", bytes);
  // The height is little-endian at offset 22, so its third byte adds 0x7F0000 and 4 becomes
  // 8323076. The width is still 16388 from the change above.
  bytes[22 + 2] = 0x7F;  // and an enormous height too
  dir.Write("huge.bmp", bytes);
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile(dir.UPath("wide.bmp")), Error);
  EXPECT_THROW(picture.LoadFromFile(dir.UPath("huge.bmp")), Error);
}

TEST(Persistent, UnrelatedAssignRaisesTheClassLibraryMessage) {
  TJPEGImage jpeg;
  TPngImage png;
  try {
    jpeg.Assign(&png);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TPngImage to a TJPEGImage");
  }
}

}  // namespace
}  // namespace vt::classlib
