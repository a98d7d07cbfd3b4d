/*
 * Supplies the shared base of the samplers and resamplers, the two pixel routines they call
 * through pointers, and the lists of registered resampler and kernel classes. The sampling methods
 * convert between integer, fixed and floating positions until they reach a subclass override.
 * InitResamplersUnit must run before the routine pointers are used; it also fills both lists,
 * which live until FinalizeResamplersUnit.
 */
#include <cmath>
#include <memory>

#include "raster/bindings.h"
#include "raster/resampler_classes.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {

AverageBlockRoutine* AverageBlock = nullptr;
InterpolateQuadRoutine* InterpolateQuad = nullptr;

namespace {

std::unique_ptr<TClassList> resampler_list;
std::unique_ptr<TClassList> kernel_list;

// stride counts bytes, not pixels. Both sizes must be at least 1, since their product is a
// divisor.
TColor32 AverageBlockPlain(int width, int height, const TColor32* first, int stride) {
  uint32_t sums[4] = {};
  for (int y = 0; y < height; ++y) {
    const TColor32* row = reinterpret_cast<const TColor32*>(
        reinterpret_cast<const uint8_t*>(first) + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) sums[c] += (row[x] >> (8 * c)) & 0xFF;
    }
  }
  // A 24-bit fixed-point reciprocal replaces four divisions. It is truncated, so an average can
  // come out one low: four pixels of 255 give 1020 * 4194304 >> 24 = 255, but three give 765 *
  // 5592405 >> 24 = 254.
  const uint64_t factor = 16777216 / (static_cast<uint64_t>(width) * height);
  TColor32 result = 0;
  for (int c = 0; c < 4; ++c) result |= static_cast<TColor32>((sums[c] * factor) >> 24) << (8 * c);
  return result;
}

TColor32 InterpolateQuadPlain(uint32_t wx, uint32_t wy, const TColor32* upper,
                              const TColor32* lower) {
  wx = std::min(wx, 255u);
  wy = std::min(wy, 255u);
  return CombinePixel(CombinePixel(upper[0], upper[1], wx), CombinePixel(lower[0], lower[1], wx),
                      wy);
}

}  // namespace

TColor32 TCustomSampler::SampleAtInt(int x, int y) {
  return SampleAtFixed(Fixed(x), Fixed(y));
}

// This and SampleAtFloat call each other, so a subclass must override one of them; overriding
// SampleAtInt alone would recurse without end.
TColor32 TCustomSampler::SampleAtFixed(TFixed x, TFixed y) {
  return SampleAtFloat(x / 65536.0f, y / 65536.0f);
}

TColor32 TCustomSampler::SampleAtFloat(float x, float y) {
  return SampleAtFixed(static_cast<TFixed>(std::nearbyint(x * 65536.0)),
                       static_cast<TFixed>(std::nearbyint(y * 65536.0)));
}

void TCustomResampler::AttachTo(TCustomBitmap32& bitmap) {
  bitmap_ = &bitmap;
  bitmap.SetResampler(this);
}

TFloatRect TCustomResampler::SampleBounds() const {
  const TRect& c = bitmap_->ClipArea();
  // Transparent edges need one pixel beyond the clip: a clip of 0 to 100 gives bounds of -1 to
  // 101.
  const float grow = access_mode_ == pamTransparentEdge ? 1.0f : 0.0f;
  return {c.left - grow, c.top - grow, c.right + grow, c.bottom + grow};
}

void TCustomResampler::BeginSampling() {
  // Keeps a copy, so a clip changed later is not seen until the next BeginSampling.
  clip_ = bitmap_->ClipArea();
}

void TCustomResampler::Changed() {
  // There is no bitmap before AttachTo, and properties may be set by then.
  if (bitmap_) bitmap_->Changed();
}

void TCustomResampler::Assign(const TPersistent* source) {
  // The cast also fails for null, which then goes to the base class.
  if (!dynamic_cast<const TCustomResampler*>(source)) return TCustomSampler::Assign(source);
  CopyProperties(*source, *this, kAllButMethods);
}

void TCustomResampler::SetPixelAccessMode(TPixelAccessMode mode) {
  if (mode == access_mode_) return;
  access_mode_ = mode;
  Changed();
}

void RegisterResamplerClass(const TClass& c) {
  if (!resampler_list) resampler_list = std::make_unique<TClassList>();
  resampler_list->AddClass(c);
}

void RegisterKernelClass(const TClass& c) {
  if (!kernel_list) kernel_list = std::make_unique<TClassList>();
  kernel_list->AddClass(c);
}

const TClassList& ResamplerList() {
  // Stands in before the first registration and after finalizing, so callers need no null check.
  static const TClassList empty;
  return resampler_list ? *resampler_list : empty;
}

const TClassList& KernelList() {
  static const TClassList empty;
  return kernel_list ? *kernel_list : empty;
}

// Only the plain variants of the two routines are built: the processor-specific forms give
// the same results.
void InitResamplersUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_Resamplers bindings");
  // The index ties each variable to its variant below.
  r.BindVariable(0, &AverageBlock);
  r.BindVariable(1, &InterpolateQuad);
  r.AddVariant(0, AverageBlockPlain);
  r.AddVariant(1, InterpolateQuadPlain);
  r.BindAll();
  for (const TClass* c : {&kNearestResamplerClass, &kLinearResamplerClass, &kDraftResamplerClass,
                          &kKernelResamplerClass}) {
    RegisterResamplerClass(*c);
  }
  int count = 0;
  const TClass* const* kernels = KernelClasses(count);
  for (int i = 0; i < count; ++i) RegisterKernelClass(*kernels[i]);
}

void FinalizeResamplersUnit() {
  resampler_list.reset();
  kernel_list.reset();
}

}  // namespace vt::VT_RASTER_NS
