// Reads a PNG image back through libpng into 8-bit R, G, B triples, for checking what the
// screenshot writer produced.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace vt::crash::test {

struct DecodedPng {
  bool ok = false;
  int width = 0, height = 0, bit_depth = 0, color_type = 0;
  int palette_entries = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
};

inline DecodedPng DecodePng(const std::string& file) {
  DecodedPng out;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.palette_entries = static_cast<int>(image.colormap_entries);
  for (size_t i = 0; i + 2 < buffer.size(); i += 3)
    out.rgb.push_back(uint32_t{buffer[i]} << 16 | uint32_t{buffer[i + 1]} << 8 | buffer[i + 2]);
  out.bit_depth = static_cast<uint8_t>(file[24]);
  out.color_type = static_cast<uint8_t>(file[25]);
  out.ok = true;
  return out;
}

}  // namespace vt::crash::test
