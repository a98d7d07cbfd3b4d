/*
 * Supplies the two determinant routines through function pointers. They are null until
 * InitTransformsUnit has registered the variants and bound them, so it must run before the first
 * call through either.
 */
#include "raster/transforms.h"

#include "raster/bindings.h"

namespace vt::VT_RASTER_NS {

Determinant2x2SingleRoutine* Determinant2x2Single = nullptr;
Determinant2x2DoubleRoutine* Determinant2x2Double = nullptr;

namespace {

// Rounded to the argument type.
long double RoundedSingle(float a, float b, float c, float d) {
  return static_cast<float>(a * d - c * b);
}
long double RoundedDouble(double a, double b, double c, double d) {
  return static_cast<double>(a * d - c * b);
}

// The extended result; registered later, so bound.
template <typename T>
long double Extended(T a, T b, T c, T d) {
  // Widening before the multiplication keeps small differences: a = d = 4097, c = 4096, b = 4098
  // gives 1 here, while plain float arithmetic rounds 16785409 to 16785408 and gives 0.
  return static_cast<long double>(a) * d - static_cast<long double>(c) * b;
}

}  // namespace

void InitTransformsUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_Transforms bindings");
  r.BindVariable(0, &Determinant2x2Single);
  r.BindVariable(1, &Determinant2x2Double);
  r.AddVariant(0, RoundedSingle);
  r.AddVariant(0, Extended<float>);
  r.AddVariant(1, RoundedDouble);
  r.AddVariant(1, Extended<double>);
  r.BindAll();
}

}  // namespace vt::VT_RASTER_NS
