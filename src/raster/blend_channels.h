// Helpers shared by the blend variants: one channel of a colour, and a colour built from a
// per-channel function.
#pragma once

#include "raster/low_level.h"

namespace vt::VT_RASTER_NS {

inline constexpr uint32_t Channel(TColor32 c, int shift) {
  return (c >> shift) & 0xFF;
}

// op(channel of a, channel of b) for the channels at the given shifts; others from `keep`.
template <typename Op>
TColor32 PerChannel(TColor32 a, TColor32 b, Op op, TColor32 keep = 0, int first_shift = 0,
                    int last_shift = 24) {
  TColor32 r = keep;
  for (int s = first_shift; s <= last_shift; s += 8) {
    r = (r & ~(0xFFu << s)) | (static_cast<uint32_t>(op(Channel(a, s), Channel(b, s))) << s);
  }
  return r;
}

// Rules shared by several groups (blend_table.cpp).
TColor32 MergeRule(TColor32 f, TColor32 b);
TColor32 LightenRule(TColor32 c, int amount);

}  // namespace vt::VT_RASTER_NS
