#include "crash/ui/nv_bitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "crash/ui/png_writer.h"
#include "crash/ui/png_decode.h"

namespace vt::crash {
namespace {

using test::DecodePng;

INVBitmap Filled(int w, int h, uint32_t (*colour)(int x, int y)) {
  INVBitmap b = TINVBitmap::New(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, colour(x, y));
  return b;
}

TEST(NvBitmap, BmpImageIsHeaderInfoAndBottomUpPixels) {
  INVBitmap b = TINVBitmap::New(2, 2);
  b->SetPixel(0, 0, 0x112233);  // top left
  b->SetPixel(1, 1, 0xAABBCC);  // bottom right
  const std::string expected(
      "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"
      "\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x20\0\0\0\0\0\x10\0\0\0"
      "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
      "\0\0\0\0\xCC\xBB\xAA\0"   // bottom row first
      "\x33\x22\x11\0\0\0\0\0",
      70);
  EXPECT_EQ(b->BmpFileImage(), expected);
}

TEST(NvBitmap, BmpImageReadsBack) {
  INVBitmap b = Filled(3, 2, [](int x, int y) { return uint32_t(x * 40 + y * 7) * 0x010203u; });
  INVBitmap back = BitmapFromBmpImage(b->BmpFileImage());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->BmpFileImage(), b->BmpFileImage());
}

TEST(NvBitmap, BmpReaderRefusesStatedSizesTheDataDoesNotHold) {
  std::string image = TINVBitmap::New(4, 4)->BmpFileImage();
  std::string tall = image;
  tall[22] = '\x40';  // height 64, but only 4 rows present
  EXPECT_FALSE(BitmapFromBmpImage(tall));
  EXPECT_FALSE(BitmapFromBmpImage(image.substr(0, 60)));
  std::string far = image;
  far[13] = '\x7f';  // pixel offset far beyond the end
  EXPECT_FALSE(BitmapFromBmpImage(far));
  EXPECT_FALSE(BitmapFromBmpImage("BM"));
}

TEST(NvBitmap, OnePixelPngsAtBothDepths) {
  INVBitmap b = TINVBitmap::New(1, 1);
  b->SetPixel(0, 0, 0x204060);
  for (uint8_t level : {0, 1}) {
    SCOPED_TRACE(level);
    const auto png = DecodePng(b->PngFileImage(level));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 1);
    EXPECT_EQ(png.height, 1);
    EXPECT_EQ(png.color_type, 3);
    EXPECT_EQ(png.bit_depth, level == 1 ? 4 : 8);
    // Grey of (0x20, 0x40, 0x60) is 58; the nearest of the sixteen greys is 52.
    EXPECT_EQ(png.rgb[0], level == 1 ? 0x343434u : 0x204060u);
  }
}

TEST(NvBitmap, OddWidthGreyPadsTheLastNibble) {
  static const uint8_t greys[] = {0, 28, 52, 73, 92, 109, 125, 140, 155, 170, 185, 199, 213, 227, 241, 255};
  INVBitmap b = Filled(5, 3, [](int x, int y) { return uint32_t(greys[x * 3 + y]) * 0x010101u; });
  const std::string file = b->PngFileImage(1);
  const auto png = DecodePng(file);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.rgb.size(), 15u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(png.rgb[y * 5 + x], greys[x * 3 + y] * 0x010101u);
  // The rows inflate to a filter byte and three bytes, the last with a zero low nibble.
  const size_t idat = file.find("IDAT");
  const uint32_t length = uint32_t(uint8_t(file[idat - 2])) << 8 | uint8_t(file[idat - 1]);
  std::vector<uint8_t> rows(12);
  uLongf rows_len = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &rows_len,
                       reinterpret_cast<const Bytef*>(file.data() + idat + 4), length),
            Z_OK);
  ASSERT_EQ(rows_len, 12u);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[3] & 0x0F, 0);
  EXPECT_EQ(rows[3] >> 4, 12);  // greys[12] at x = 4, y = 0
}

TEST(NvBitmap, FewColoursGiveAnExactPalette) {
  static const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x808080};
  INVBitmap b = Filled(7, 4, [](int x, int y) { return colours[(x + 2 * y) % 6]; });
  const auto png = DecodePng(b->PngFileImage(0));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bit_depth, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(png.rgb[y * 7 + x], colours[(x + 2 * y) % 6]);
}

TEST(NvBitmap, GreyPngLeavesThePicturesColoursAlone) {
  INVBitmap b = Filled(4, 4, [](int x, int y) { return 0xC02010u + uint32_t(x + y); });
  const std::string before = b->BmpFileImage();
  ASSERT_FALSE(b->PngFileImage(1).empty());
  EXPECT_EQ(b->BmpFileImage(), before);
}

// Noise that no palette holds well, so the colour image is large and the grey one smaller.
INVBitmap Noise(int w, int h) {
  INVBitmap b = TINVBitmap::New(w, h);
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, random() & 0xFFFFFF);
  return b;
}

TEST(NvBitmap, LevelLimitsChooseTheGreyImageOnlyWhenTheColourOneIsTooLarge) {
  INVBitmap noise = Noise(300, 300);
  const std::string colour = noise->PngFileImage(0);
  const std::string grey = noise->PngFileImage(1);
  ASSERT_GT(colour.size(), 51200u);
  ASSERT_LT(grey.size(), colour.size());
  EXPECT_EQ(noise->PngFileImage(2), grey);              // over its limit
  EXPECT_EQ(noise->PngFileImage(5), colour.size() > 307200 ? grey : colour);
  EXPECT_EQ(noise->PngFileImage(8), colour);            // colour only
  INVBitmap small = Noise(20, 20);
  EXPECT_EQ(small->PngFileImage(2), small->PngFileImage(0));  // under its limit
}

TEST(NvBitmap, Adler32AgreesWithZlib) {
  std::vector<uint8_t> data(100000);
  std::mt19937 random(3);
  for (auto& byte : data) byte = static_cast<uint8_t>(random() | 0xF0);
  for (size_t length : {size_t{0}, size_t{1}, size_t{3854}, size_t{3855}, data.size()}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Adler32(data.data(), length), adler32(1, data.data(), static_cast<uInt>(length)));
  }
}

TEST(NvBitmap, ZlibStreamInflatesWithZlib) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i);
  const std::string stream = ZlibStream(data);
  ASSERT_EQ(stream.substr(0, 2), std::string("\x78\x01"));
  std::vector<uint8_t> back(data.size());
  uLongf back_len = back.size();
  ASSERT_EQ(uncompress(back.data(), &back_len, reinterpret_cast<const Bytef*>(stream.data()),
                       stream.size()),
            Z_OK);
  EXPECT_EQ(back, data);
}

TEST(NvBitmap, ScaledFitsKeepingTheAspectRatio) {
  struct Case {
    int w, h, max_w, max_h, want_w, want_h;
  } cases[] = {
      {100, 50, 300, 300, 300, 150},  // grows
      {50, 100, 300, 300, 150, 300},
      {400, 200, 100, 100, 100, 50},  // shrinks
      {100, 100, 40, 40, 40, 40},
      {1, 1000, 300, 300, 0, 0},      // the fitted width has no pixel left
      {10, 10, 0, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.w << "x" << c.h << " into " << c.max_w << "x" << c.max_h);
    INVBitmap scaled = TINVBitmap::New(c.w, c.h)->Scaled(c.max_w, c.max_h);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->PixelWidth(), c.want_w);
    EXPECT_EQ(scaled->PixelHeight(), c.want_h);
  }
}

TEST(NvBitmap, ScaledKeepsAFlatColourAndResamplesTinySources) {
  // Sources of one and two pixels a side make the filter reach past both edges.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2},
                      std::pair{40, 30}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    INVBitmap flat = Filled(w, h, [](int, int) { return 0x336699u; });
    for (auto [mw, mh] : {std::pair{7, 7}, std::pair{3, 2}}) {
      INVBitmap scaled = flat->Scaled(mw, mh);
      ASSERT_TRUE(scaled);
      for (int y = 0; y < scaled->PixelHeight(); ++y)
        for (int x = 0; x < scaled->PixelWidth(); ++x) {
          const uint32_t p = scaled->Pixel(x, y);
          for (int shift : {0, 8, 16}) {
            const int want = (0x336699 >> shift) & 0xFF, got = (p >> shift) & 0xFF;
            // Each of the two passes truncates its sum to a byte.
            EXPECT_NEAR(got, want, 2) << x << "," << y;
          }
        }
    }
  }
}

TEST(NvBitmap, ScaledPreservesAnEdgeBetweenHalves) {
  INVBitmap halves = Filled(20, 10, [](int x, int) { return x < 10 ? 0x000000u : 0xFFFFFFu; });
  INVBitmap scaled = halves->Scaled(10, 10);
  ASSERT_EQ(scaled->PixelWidth(), 10);
  EXPECT_EQ(scaled->Pixel(0, 2), 0x000000u);
  EXPECT_GE(scaled->Pixel(9, 2) & 0xFF, 0xFDu);
  EXPECT_GT(scaled->Pixel(5, 2) & 0xFF, scaled->Pixel(4, 2) & 0xFF);
}

TEST(NvBitmap, FilesAreWrittenWholeOrNotAtAll) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("nv_bitmap_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  INVBitmap b = Filled(3, 3, [](int x, int y) { return uint32_t(x * 50 + y) * 0x10101u; });
  const auto bmp = dir / "shot.bmp", png = dir / "shot.png";
  ASSERT_TRUE(b->WriteBmpFile(base::FromUtf8(bmp.string())));
  ASSERT_TRUE(b->WritePngFile(base::FromUtf8(png.string()), 0));
  INVBitmap loaded = LoadBitmapFile(base::FromUtf8(bmp.string()));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->BmpFileImage(), b->BmpFileImage());
  EXPECT_EQ(std::filesystem::file_size(png), b->PngFileImage(0).size());
  // An empty picture has no PNG, so no file is made.
  const auto none = dir / "none.png";
  EXPECT_FALSE(TINVBitmap::New(0, 0)->WritePngFile(base::FromUtf8(none.string()), 0));
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_FALSE(b->WriteBmpFile(base::FromUtf8((dir / "no" / "such.bmp").string())));
  EXPECT_FALSE(LoadBitmapFile(base::FromUtf8((dir / "missing.bmp").string())));
  std::filesystem::remove_all(dir);
}

TEST(NvBitmap, PaintToCopiesOpaqueAndClips) {
  INVBitmap b = Filled(2, 2, [](int x, int y) { return uint32_t(0x10 * (1 + x + 2 * y)); });
  gdi::Surface target(3, 3);
  EXPECT_TRUE(b->PaintTo(target, 1, 1));
  EXPECT_EQ(target.Pixel(0, 0), 0u);
  EXPECT_EQ(target.Pixel(1, 1), 0xFF000010u);
  EXPECT_EQ(target.Pixel(2, 2), 0xFF000040u);
  EXPECT_TRUE(b->PaintTo(target, -1, -1));
  EXPECT_EQ(target.Pixel(0, 0), 0xFF000040u);
}

}  // namespace
}  // namespace vt::crash
