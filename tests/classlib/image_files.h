// PNG and JPEG files written in the test with libpng and libjpeg, so every fixture is made
// from values the test states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

struct PngFile {
  int width = 0;
  int height = 0;
  int color_type = 0;  // as in the PNG header
  int bit_depth = 8;
  std::vector<uint8_t> rows;         // packed samples, one row after another, as the file has them
  std::vector<uint8_t> palette;      // R, G, B triples
  std::vector<uint8_t> trans_alpha;  // tRNS of a palette image
  int trans_gray = -1;               // tRNS of a grey image; -1 none
};

inline PngFile Png(int width, int height, int color_type, int bit_depth,
                   std::vector<uint8_t> rows) {
  PngFile f;
  f.width = width, f.height = height, f.color_type = color_type, f.bit_depth = bit_depth;
  f.rows = std::move(rows);
  return f;
}

// The bytes of the PNG file; empty when libpng refused.
std::string WritePng(const PngFile& file);

// A JPEG of an RGB image (R, G, B rows), at the best quality: baseline, or progressive in
// libjpeg's usual ten scans.
std::string WriteJpeg(int width, int height, const std::vector<uint8_t>& rgb,
                      bool progressive = false);

}  // namespace vt::test
