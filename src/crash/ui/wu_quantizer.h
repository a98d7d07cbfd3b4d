// Wu's colour quantiser: up to 256 representative colours for a set of pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vt::crash {

// R, G, B per entry.
using Palette256 = std::array<std::array<uint8_t, 3>, 256>;

// The palette of `count` pixels stored as B, G, R and a fourth byte each. Entries beyond the
// boxes the colours fill are black.
Palette256 QuantizeWu(const uint8_t* pixels, size_t count);

}  // namespace vt::crash
