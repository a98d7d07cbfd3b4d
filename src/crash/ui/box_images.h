// The pictures of the exception box and the progress alert, by their resource names
// ("QEISEND", "QEIBIG", …, matched without regard to case).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vt::crash {

// Straight (not premultiplied) pixels 0xAARRGGBB, `side` × `side`, top row first.
struct BoxImage {
  int side = 0;
  std::vector<uint32_t> pixels;
};

// The named picture when it exists and is exactly side × side pixels; else nothing (then the
// button or window is drawn without it).
std::optional<BoxImage> LoadBoxImage(std::string_view name, int side);

// The image name of a button code (0 … 8), as "QEISEND" … "QEIBIG".
std::string_view BoxImageName(int code);

}  // namespace vt::crash
