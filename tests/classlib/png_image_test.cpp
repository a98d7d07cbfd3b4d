/*
 * Checks TPngImage from file bytes to pixels and back, its refusal of damaged or oversized files,
 * and its alpha plane, canvas and bitmap conversions. Load and Save pass bytes through a memory
 * stream, and Bgra flattens an image into one vector so that a whole picture is compared at once.
 * Good files come from WritePng; hostile ones are put together from Chunk and BigEndian, which
 * give them valid checksums where the test needs the reader to get past those.
 */
#include "classlib/png_image.h"

#include <gtest/gtest.h>

#include "base/stream.h"
#include "classlib/bitmap.h"
#include "classlib/error.h"
#include "classlib/image_files.h"

namespace vt::classlib {
namespace {

using test::Png;
using test::PngFile;
using test::WritePng;

// B, G, R, A of every pixel, row by row (A 255 when the image has no alpha).
std::vector<uint8_t> Bgra(const TPngImage& png) {
  std::vector<uint8_t> out;
  for (int y = 0; y < png.Height(); ++y) {
    const uint8_t* alpha = png.AlphaScanline(y);
    for (int x = 0; x < png.Width(); ++x) {
      const TPngPixel p = png.Scanline(y)[x];
      out.insert(out.end(), {p.b, p.g, p.r, alpha ? alpha[x] : uint8_t{255}});
    }
  }
  return out;
}

TPngImage Load(const std::string& bytes) {
  base::MemoryStream stream;
  stream.WriteBuffer(bytes);
  // Writing leaves the position at the end, so without this the image would find nothing to read.
  stream.SetPosition(0);
  TPngImage png;
  png.LoadFromStream(stream);
  return png;
}

std::string Save(const TPngImage& png) {
  base::MemoryStream stream;
  png.SaveToStream(stream);
  return std::string(stream.Bytes());
}

PngFile Palette() {
  PngFile f = Png(3, 1, 3, 8, {0, 1, 2});
  f.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Two entries for three colours: PNG takes palette entries beyond the end of tRNS as opaque, so
  // index 2 is expected with alpha 255.
  f.trans_alpha = {0, 128};
  return f;
}

PngFile GreyWithTransparentValue() {
  PngFile f = Png(2, 1, 0, 8, {50, 51});
  f.trans_gray = 50;
  return f;
}

uint8_t Scale16(int v) {
  // Scales 0..65535 to 0..255, rounding to nearest: 0x1234 = 4660 gives (1188300 + 32767) / 65535
  // = 18, 0x0080 gives 0 and 0x0100 gives 1.
  return static_cast<uint8_t>((v * 255 + 32767) / 65535);
}

struct LoadCase {
  const char* name;
  PngFile file;
  int color_type;
  std::vector<uint8_t> bgra;
};

TEST(PngImage, ExpandsEveryKindOfFileToEightBitColourAndAlpha) {
  // The files hold R, G, B order and the expected bytes are B, G, R, A. In the 1-bit case the
  // highest bit is the leftmost pixel, so 1010 reads white, black, white, black; the low four bits
  // are padding.
  const LoadCase cases[] = {
      {"palette with tRNS",
       Palette(),
       COLOR_RGBALPHA,
       {0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255}},
      {"1-bit grey",
       Png(4, 1, 0, 1, {0b1010'0000}),
       COLOR_RGB,
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey with a transparent value",
       GreyWithTransparentValue(),
       COLOR_RGBALPHA,
       {50, 50, 50, 0, 51, 51, 51, 255}},
      {"16-bit RGB",
       Png(1, 2, 2, 16, {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0x80, 0x00, 0x7F, 0x01, 0x00}),
       COLOR_RGB,
       {Scale16(0x0080), 255, Scale16(0x1234), 255, Scale16(0x0100), Scale16(0x007F), 128, 255}},
      {"grey and alpha",
       Png(2, 1, 4, 8, {10, 20, 30, 40}),
       COLOR_RGBALPHA,
       {10, 10, 10, 20, 30, 30, 30, 40}},
      {"RGBA", Png(2, 1, 6, 8, {1, 2, 3, 4, 5, 6, 7, 8}), COLOR_RGBALPHA, {3, 2, 1, 4, 7, 6, 5, 8}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPngImage png = Load(WritePng(c.file));
    EXPECT_EQ(png.Width(), c.file.width);
    EXPECT_EQ(png.Height(), c.file.height);
    EXPECT_EQ(png.ColorType(), c.color_type);
    EXPECT_EQ(png.BitDepth(), 8);
    EXPECT_EQ(Bgra(png), c.bgra);
    // What is saved reads back the same.
    const TPngImage again = Load(Save(png));
    EXPECT_EQ(again.ColorType(), c.color_type);
    EXPECT_EQ(Bgra(again), c.bgra);
  }
}

TEST(PngImage, BlankSixteenBitImageIsWrittenWithSixteenBitSamples) {
  auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 16, 2, 1);
  EXPECT_EQ(Bgra(*png), std::vector<uint8_t>(8, 0));
  // The fields run b, g, r and then a fourth byte that is not the alpha; alpha has its own plane,
  // set on the next line.
  png->Scanline(0)[1] = {10, 20, 30, 0};
  png->AlphaScanline(0)[1] = 200;
  const std::string file = Save(*png);
  // The depth follows the 8-byte signature, the chunk's length and type (4 + 4) and the width and
  // height (4 + 4), which puts it at offset 24 with the colour type next to it.
  EXPECT_EQ(file[24], 16);  // IHDR bit depth
  EXPECT_EQ(file[25], COLOR_RGBALPHA);
  EXPECT_EQ(Bgra(Load(file)), (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 200}));
}

TEST(PngImage, BadDataRaisesAndKeepsThePicture) {
  TPngImage png = Load(WritePng(Png(1, 1, 6, 8, {1, 2, 3, 4})));
  std::string truncated = WritePng(Png(8, 8, 2, 8, std::vector<uint8_t>(8 * 8 * 3, 7)));
  // Takes off the 12-byte IEND chunk, the 4-byte checksum of the image data and the last 4 bytes
  // of that data.
  truncated.resize(truncated.size() - 20);
  for (const std::string& bad :
       {truncated, std::string("\x89PNG\r\n\x1a\n garbage"), std::string()}) {
    base::MemoryStream stream;
    stream.WriteBuffer(bad);
    stream.SetPosition(0);
    EXPECT_THROW(png.LoadFromStream(stream), Error);
    // The same image goes through every bad load, so each one must leave the first picture
    // untouched.
    EXPECT_EQ(Bgra(png), (std::vector<uint8_t>{3, 2, 1, 4}));
  }
}

std::string BigEndian(uint32_t v) {
  std::string out;
  // The cast keeps the low 8 bits of each shift, highest byte first: 20000 = 0x4E20 becomes 00 00
  // 4E 20.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  return out;
}

std::string Chunk(const std::string& type_and_data) {
  // The CRC-32 that PNG uses, worked out bit by bit: it starts with all bits set, is inverted at
  // the end, and covers the type and data but not the length.
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : type_and_data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  // The length field counts the data alone, so the four letters of the type are taken off.
  return BigEndian(static_cast<uint32_t>(type_and_data.size() - 4)) + type_and_data +
         BigEndian(crc ^ 0xFFFFFFFF);
}

// A PNG whose header claims width x height, followed by an empty IDAT chunk.
std::string HeaderOnly(uint32_t width, uint32_t height) {
  return "\x89PNG\r\n\x1a\n" +
         Chunk("IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5)) +
         Chunk("IDAT");
}

TEST(PngImage, RefusesADeclaredSizeBeyondTheLimitBeforeReadingPixels) {
  const struct {
    uint32_t side;
    const char* why;
  } cases[] = {{20000, "too large"}, {40000, "IHDR"}};
  // The message is checked, not just the throw, because these files have no pixels and would fail
  // later anyway. At four bytes a pixel, 20000 x 20000 would need 1.6 GB.
  for (const auto& c : cases) {
    base::MemoryStream stream;
    stream.WriteBuffer(HeaderOnly(c.side, c.side));
    stream.SetPosition(0);
    TPngImage png;
    try {
      png.LoadFromStream(stream);
      ADD_FAILURE() << c.side;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

// The file with `chunk` inserted after its IHDR chunk.
std::string WithChunkAfterHeader(const std::string& file, const std::string& chunk) {
  // Signature 8, then IHDR's length 4, type 4, data 13 and checksum 4, so the new chunk goes in at
  // offset 33.
  const size_t after_ihdr = 8 + 4 + 4 + 13 + 4;
  return file.substr(0, after_ihdr) + chunk + file.substr(after_ihdr);
}

TEST(PngImage, SkipsAncillaryChunksAndRefusesChunksLongerThanTheData) {
  const std::string file = WritePng(Palette());
  const std::vector<uint8_t> pixels = Bgra(Load(file));
  // The text chunk gives its length, 4 + 7 + 1 + 5 = 17, because a plain literal would end at the
  // zero after the keyword. The other three have valid checksums but senseless contents, which
  // must not spoil the pixels.
  for (const std::string& chunk :
       {Chunk(std::string("tEXtComment\0hello", 17)), Chunk("iCCPnot a profile"),
        Chunk("sPLTnot a palette"), Chunk("zTXtnot compressed text")}) {
    EXPECT_EQ(Bgra(Load(WithChunkAfterHeader(file, chunk))), pixels);
  }
  // A text chunk claiming 2 GiB in a 54-byte file: read through to the end of the data, never
  // allocated.
  for (const char* type : {"tEXt", "zTXt", "sPLT", "iCCP", "abCd"}) {
    // 0x7FFFFFFF is the largest length PNG permits, so the length field is valid in itself and the
    // load has to fail for want of data.
    const std::string hostile = WithChunkAfterHeader(file, BigEndian(0x7FFFFFFF) + type + "ab");
    EXPECT_THROW(Load(hostile), Error) << type;
  }
}

TEST(PngImage, CreateAlphaMakesAnOpaquePlaneOnce) {
  TPngImage png = Load(WritePng(Png(1, 1, 2, 8, {1, 2, 3})));
  EXPECT_EQ(png.AlphaScanline(0), nullptr);
  EXPECT_EQ(png.TransparencyMode(), TPngTransparencyMode::ptmNone);
  png.CreateAlpha();
  EXPECT_EQ(png.ColorType(), COLOR_RGBALPHA);
  ASSERT_NE(png.AlphaScanline(0), nullptr);
  EXPECT_EQ(png.AlphaScanline(0)[0], 255);
  // A value other than 255 shows whether the second CreateAlpha resets the plane; it must not.
  png.AlphaScanline(0)[0] = 9;
  png.CreateAlpha();
  EXPECT_EQ(png.AlphaScanline(0)[0], 9);
}

TEST(PngImage, CanvasDrawsColourAndLeavesAlpha) {
  auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, 2, 1);
  png->AlphaScanline(0)[0] = 77;
  png->Canvas().FillRect({0, 0, 1, 1}, gdi::MakeRgb(10, 20, 30));
  EXPECT_EQ(Bgra(*png), (std::vector<uint8_t>{30, 20, 10, 77, 0, 0, 0, 0}));
}

TEST(PngImage, DrawComposesColourAndAlphaIntoTheDestination) {
  // One half-transparent pure red pixel over a cleared bitmap and over opaque blue.
  auto png = TPngImage::CreateBlank(COLOR_RGBALPHA, 8, 1, 1);
  png->Scanline(0)[0] = {0, 0, 255, 0};
  png->AlphaScanline(0)[0] = 128;
  TBitmap bitmap(2, 1);
  bitmap.Scanline(0)[4] = 255;  // pixel 1: opaque blue
  bitmap.Scanline(0)[7] = 255;
  // The one pixel is stretched over both. Over the cleared pixel, red becomes 255 * 128 / 255 =
  // 128 with alpha 128, so the result is premultiplied. Over opaque blue, 127 of the blue remains
  // and alpha adds up to 128 + 127 = 255.
  bitmap.Canvas().StretchDraw({0, 0, 2, 1}, *png);
  const uint8_t* p = bitmap.Scanline(0);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8),
            (std::vector<uint8_t>{0, 0, 128, 128, 127, 0, 128, 255}));
}

TEST(PngImage, AssignsToAndFromABitmap) {
  TBitmap bitmap(1, 1);
  uint8_t* p = bitmap.Scanline(0);
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
  TPngImage png;
  // The bitmap's alpha byte, 4, is dropped: the image becomes plain RGB and reads as opaque.
  png.Assign(&bitmap);
  EXPECT_EQ(png.ColorType(), COLOR_RGB);
  EXPECT_EQ(Bgra(png), (std::vector<uint8_t>{1, 2, 3, 255}));
  png.CreateAlpha();
  png.AlphaScanline(0)[0] = 50;
  TBitmap back;
  // Assign copies the colours as they are, unlike drawing, which would scale them by the alpha of
  // 50.
  back.Assign(&png);
  EXPECT_EQ(std::vector<uint8_t>(back.Scanline(0), back.Scanline(0) + 4),
            (std::vector<uint8_t>{1, 2, 3, 50}));
}

}  // namespace
}  // namespace vt::classlib
