// Bit-mask operations over runs of colours, bound at start-up.
#pragma once

#include <cstdint>

#include "raster/low_level.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using MaskRoutine = void(TColor32* values, uint32_t mask, int count);
using CopyMaskRoutine = void(const TColor32* src, TColor32* dst, int count, uint32_t mask);

// The numbers are the indexes under which InitFiltersUnit registers each pointer and its variants.
extern MaskRoutine* MaskAnd;          // 0
extern MaskRoutine* MaskOr;           // 1
extern MaskRoutine* MaskXor;          // 2
extern CopyMaskRoutine* CopyMaskAnd;  // 3
extern CopyMaskRoutine* CopyMaskOr;   // 4
extern CopyMaskRoutine* CopyMaskXor;  // 5

// Has to run before a call through any of the pointers above, which start out null.
void InitFiltersUnit();

}  // namespace vt::VT_RASTER_NS
