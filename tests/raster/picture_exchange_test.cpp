// The bitmap and the class library's pictures: graphics, pictures and the clipboard drawn in,
// the pixels given out, files of other formats loaded, and drawing on the canvas reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/le.h"
#include "base/stream.h"
#include "classlib/bitmap.h"
#include "classlib/picture.h"
#include "classlib/png_image.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "raster/bitmap.h"
#include "raster/error.h"
#include "raster_fixture.h"

namespace vt::raster::test {
namespace {

// A 2 x 1 class-library bitmap: a half-transparent red and an opaque blue, as B, G, R, A.
std::unique_ptr<classlib::TBitmap> ClasslibPixels() {
  auto b = std::make_unique<classlib::TBitmap>(2, 1);
  const uint8_t bytes[8] = {0, 0, 255, 128, 255, 0, 0, 255};
  std::copy(bytes, bytes + 8, b->Scanline(0));
  return b;
}

// A 2 x 1 PNG with alpha: transparent, then opaque green.
std::unique_ptr<classlib::TPngImage> PngPixels() {
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, 2, 1);
  png->Scanline(0)[0] = {0, 0, 0, 0};
  png->Scanline(0)[1] = {0, 255, 0, 0};
  png->AlphaScanline(0)[0] = 0;
  png->AlphaScanline(0)[1] = 255;
  return png;
}

TEST(PictureExchange, AGraphicIsDrawnInAtItsOwnSize) {
  TBitmap32 b;
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  // A class-library bitmap keeps its pixels and alpha.
  b.Assign(*ClasslibPixels());
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0x80FF0000u, 0xFF0000FFu}));
  EXPECT_EQ(changes, 1);
  // Any other graphic is drawn over white and made opaque.
  b.Assign(*PngPixels());
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0xFFFFFFFFu, 0xFF00FF00u}));
  // A picture gives its graphic; an empty one empties the bitmap.
  classlib::TPicture picture;
  picture.SetGraphic(ClasslibPixels());
  TCustomBitmap32 memory;
  memory.Assign(picture);
  EXPECT_EQ(Row(memory, 0), (std::vector<TColor32>{0x80FF0000u, 0xFF0000FFu}));
  memory.Assign(classlib::TPicture());
  EXPECT_TRUE(memory.Empty());
}

TEST(PictureExchange, ThePixelsGoToABitmapOrAPicture) {
  auto b = MakeBitmap(2, 1, {0x80FF0000u, 0xFF0000FFu});
  classlib::TBitmap out;
  b->AssignTo(out);
  ASSERT_EQ(out.Width(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Scanline(0)), 8),
            std::string("\0\0\xFF\x80\xFF\0\0\xFF", 8));
  classlib::TPicture picture;
  b->AssignTo(picture);
  ASSERT_NE(picture.Bitmap(), nullptr);
  EXPECT_EQ(picture.Width(), 2);
  TCustomBitmap32 back;
  back.Assign(picture);
  EXPECT_TRUE(back.Equal(*b));
}

TEST(PictureExchange, TheClipboardCarriesThePictureBothWays) {
  win::HeadlessBackend& hb = win::HeadlessBackend::Install();
  auto b = MakeBitmap(2, 1, {0x80FF0000u, 0xFF0000FFu});
  b->CopyToClipboard();
  ASSERT_TRUE(hb.ClipboardData("image/png"));
  TCustomBitmap32 pasted;
  pasted.AssignFromClipboard();
  EXPECT_EQ(Row(pasted, 0), Row(*b, 0));  // as a class-library bitmap: alpha kept
  // Text only: nothing to take.
  win::SetClipboardText(u"words");
  EXPECT_THROW(pasted.AssignFromClipboard(), Error);
  EXPECT_EQ(pasted.Width(), 2);
  win::ShutdownWindowSystem();
}

// A 2 x 1 24-bit Windows bitmap: blue, then red, each row padded to four bytes.
std::string Bmp24() {
  std::string h(54 + 8, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  p[0] = 'B', p[1] = 'M';
  base::PutLe32(p + 2, static_cast<uint32_t>(h.size()));
  base::PutLe32(p + 10, 54);
  base::PutLe32(p + 14, 40);
  base::PutLe32(p + 18, 2);
  base::PutLe32(p + 22, 1);
  base::PutLe16(p + 26, 1);
  base::PutLe16(p + 28, 24);
  const uint8_t pixels[8] = {255, 0, 0, 0, 0, 255, 0, 0};
  std::copy(pixels, pixels + 8, p + 54);
  return h;
}

TEST(PictureExchange, OtherFormatsAreReadByTheClassLibrary) {
  // A 24-bit BMP through the class library's bitmap.
  TCustomBitmap32 b;
  base::MemoryStream bmp;
  bmp.WriteBuffer(Bmp24());
  bmp.SetPosition(0);
  b.LoadFromStream(bmp);
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0xFF0000FFu, 0xFFFF0000u}));
  // A PNG file through the picture loader.
  const base::String name = base::FromUtf8(::testing::TempDir() + "/raster_picture.png");
  PngPixels()->SaveToFile(name);
  b.LoadFromFile(name);
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0xFFFFFFFFu, 0xFF00FF00u}));
  // A 32-bit BMP file still reads as it stands.
  const base::String bmp_name = base::FromUtf8(::testing::TempDir() + "/raster_picture.bmp");
  MakeBitmap(1, 1, {0x12345678u})->SaveToFile(bmp_name);
  b.LoadFromFile(bmp_name);
  EXPECT_EQ(Row(b, 0), (std::vector<TColor32>{0x12345678u}));
}

TEST(PictureExchange, DrawingOnTheCanvasIsAChange) {
  TBitmap32 b;
  b.SetSize(4, 4);
  int changes = 0;
  b.OnChange = [&](TPersistent*) { ++changes; };
  b.CanvasOnDemand().FillRect({0, 0, 2, 2}, 0x0000FF);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.PixelAt(0, 0), 0xFFFF0000u);
  b.CanvasOnDemand().SetPixel(3, 3, 0);
  EXPECT_EQ(changes, 2);
  // Text reports its own area once; a new surface's canvas reports too.
  b.Textout(0, 0, u"a");
  EXPECT_EQ(changes, 3);
  b.SetSize(8, 8);
  changes = 0;
  b.CanvasOnDemand().FillRect({0, 0, 1, 1}, 0);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace vt::raster::test
