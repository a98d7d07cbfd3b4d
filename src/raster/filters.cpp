#include "raster/filters.h"

#include <functional>

#include "raster/bindings.h"

namespace vt::VT_RASTER_NS {

MaskRoutine* MaskAnd = nullptr;
MaskRoutine* MaskOr = nullptr;
MaskRoutine* MaskXor = nullptr;
CopyMaskRoutine* CopyMaskAnd = nullptr;
CopyMaskRoutine* CopyMaskOr = nullptr;
CopyMaskRoutine* CopyMaskXor = nullptr;

namespace {

template <typename Op>
void Loop(TColor32* v, uint32_t mask, int n) {
  for (int i = 0; i < n; ++i) v[i] = Op()(v[i], mask);
}

// Sixteen values per step, then the rest.
template <typename Op>
void Blocks(TColor32* v, uint32_t mask, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; ++k) v[i + k] = Op()(v[i + k], mask);
  }
  for (; i < n; ++i) v[i] = Op()(v[i], mask);
}

template <typename Op>
void CopyLoop(const TColor32* s, TColor32* d, int n, uint32_t mask) {
  for (int i = 0; i < n; ++i) d[i] = Op()(s[i], mask);
}

using And = std::bit_and<uint32_t>;
using Or = std::bit_or<uint32_t>;
using Xor = std::bit_xor<uint32_t>;

}  // namespace

// The copy routines have one plain loop each: a second registration of the same loop, or
// processor-specific forms of it, would give the same results.
void InitFiltersUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_Filters bindings");
  r.BindVariable(0, &MaskAnd);
  r.BindVariable(1, &MaskOr);
  r.BindVariable(2, &MaskXor);
  r.BindVariable(3, &CopyMaskAnd);
  r.BindVariable(4, &CopyMaskOr);
  r.BindVariable(5, &CopyMaskXor);
  r.AddVariant(0, Loop<And>);
  r.AddVariant(1, Loop<Or>);
  r.AddVariant(2, Loop<Xor>);
  r.AddVariant(0, Blocks<And>);
  r.AddVariant(1, Blocks<Or>);
  r.AddVariant(2, Blocks<Xor>);
  r.AddVariant(3, CopyLoop<And>);
  r.AddVariant(4, CopyLoop<Or>);
  r.AddVariant(5, CopyLoop<Xor>);
  r.BindAll();
}

}  // namespace vt::VT_RASTER_NS
