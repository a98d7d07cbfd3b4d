// The two determinant routines, bound at start-up.
#pragma once

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using Determinant2x2SingleRoutine = long double(float a, float b, float c, float d);
using Determinant2x2DoubleRoutine = long double(double a, double b, double c, double d);
// a * d - c * b.
extern Determinant2x2SingleRoutine* Determinant2x2Single;
extern Determinant2x2DoubleRoutine* Determinant2x2Double;

void InitTransformsUnit();

}  // namespace vt::VT_RASTER_NS
