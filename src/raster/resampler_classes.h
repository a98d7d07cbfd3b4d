// The class references of the resamplers (resampler_classes.cpp).
#pragma once

#include "raster/persistent.h"

namespace vt::VT_RASTER_NS {

extern const TClass kCustomResamplerClass;
extern const TClass kNearestResamplerClass;
extern const TClass kLinearResamplerClass;
extern const TClass kDraftResamplerClass;
extern const TClass kKernelResamplerClass;

}  // namespace vt::VT_RASTER_NS
