// Separable resampling of 32-bit bottom-up pixels with the Mitchell-Netravali cubic
// (B = C = 1/3), weights in 16.16 fixed point.
#pragma once

#include <cstdint>

namespace vt::crash {

// Fills dst (dst_w × dst_h) from src (src_w × src_h); channels B, G, R are filtered and the
// fourth byte of each pixel is 0. Every size must be positive.
void ResampleMitchell(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w,
                      int dst_h);

}  // namespace vt::crash
