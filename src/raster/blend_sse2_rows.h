// The SSE2 group's row loops in SSE2 instructions (blend_sse2_rows.cpp). Each handles whole
// groups of four pixels and returns how many it did; the caller does the rest.
#pragma once

#include <cstdint>

#include "raster/low_level.h"

namespace vt::VT_RASTER_NS {

int BlendRowsSse2(const TColor32* s, TColor32* d, int n);
// Master alpha m in 0..255.
int BlendRowsWeightedSse2(const TColor32* s, TColor32* d, int n, uint32_t m);
// Weight w in 1..254.
int CombineRowsSse2(const TColor32* s, TColor32* d, int n, uint32_t w);

}  // namespace vt::VT_RASTER_NS
