/*
 * Maps button codes to picture names and decodes the named built-in resource with libpng's
 * simplified API into 32-bit pixels. A picture that is absent, undecodable or of the wrong size
 * gives an empty optional.
 */
#include "crash/ui/box_images.h"

#include <png.h>

#include <cstring>
#include <string>

#include "base/builtin_resources.h"

namespace vt::crash {

std::string_view BoxImageName(int code) {
  static constexpr std::string_view kNames[] = {"QEISEND",    "QEISAVE",  "QEIPRINT",
                                                "QEISHOW",    "QEICONTINUE", "QEIRESTART",
                                                "QEICLOSE",   "QEICANTCONTINUE", "QEIBIG"};
  return code >= 0 && code < 9 ? kNames[code] : std::string_view();
}

std::optional<BoxImage> LoadBoxImage(std::string_view name, int side) {
  std::string upper(name);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  const std::optional<std::string_view> data = base::FindBuiltinResource(upper);
  if (!data) return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data->data(), data->size())) return std::nullopt;
  if (static_cast<int>(image.width) != side || static_cast<int>(image.height) != side) {
    // The read is given up between begin and finish, so libpng's state has to be freed here;
    // png_image_finish_read frees it by itself.
    png_image_free(&image);
    return std::nullopt;
  }
  // On a little-endian machine the bytes B, G, R, A read back as 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  BoxImage out;
  out.side = side;
  out.pixels.resize(static_cast<size_t>(side) * side);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), side * 4, nullptr)) return std::nullopt;
  return out;
}

}  // namespace vt::crash
