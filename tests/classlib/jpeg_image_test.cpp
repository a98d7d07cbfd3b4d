#include "classlib/jpeg_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "classlib/error.h"
#include "classlib/image_files.h"

namespace vt::classlib {
namespace {

// The error loading `bytes` raises; empty when the picture loads.
std::string LoadError(const std::string& bytes) {
  base::MemoryStream stream;
  stream.WriteBuffer(bytes);
  stream.SetPosition(0);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

std::string Grey(int width, int height, bool progressive = false) {
  return test::WriteJpeg(width, height, std::vector<uint8_t>(width * height * 3, 128), progressive);
}

// Sets the sides in the frame header (SOF0 or SOF2) of a file libjpeg wrote.
std::string WithSides(std::string file, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] != '\xFF' || (file[i + 1] != '\xC0' && file[i + 1] != '\xC2')) continue;
    file[i + 5] = static_cast<char>(height >> 8), file[i + 6] = static_cast<char>(height);
    file[i + 7] = static_cast<char>(width >> 8), file[i + 8] = static_cast<char>(width);
    return file;
  }
  ADD_FAILURE() << "no frame header";
  return file;
}

// The file with its last scan (from the last SOS marker up to EOI) repeated `extra` more times.
std::string WithLastScanRepeated(const std::string& file, int extra) {
  const size_t sos = file.rfind("\xFF\xDA");
  const size_t eoi = file.size() - 2;
  std::string out = file.substr(0, eoi);
  for (int i = 0; i < extra; ++i) out += file.substr(sos, eoi - sos);
  return out + file.substr(eoi);
}

TEST(JpegImage, APictureLargerThanItsDataIsRefusedAfterTheHeader) {
  const std::string small = Grey(16, 16);
  EXPECT_EQ(LoadError(WithSides(small, 64, 64)), "");  // grey where data is missing
  for (const std::string& file :
       {WithSides(small, 32768, 2048), WithSides(Grey(16, 16, true), 8192, 8192)}) {
    EXPECT_EQ(LoadError(file), "JPEG error: the picture is larger than its data");
  }
}

TEST(JpegImage, DecodingEndsAfterABoundedNumberOfScans) {
  const std::string progressive = Grey(64, 64, true);
  EXPECT_EQ(LoadError(WithLastScanRepeated(progressive, 80)), "");
  EXPECT_EQ(LoadError(WithLastScanRepeated(progressive, 200)), "JPEG error: too many scans");
}

}  // namespace
}  // namespace vt::classlib
