/*
 * Connects each routine variable to a pixel routine and builds the lookup tables those routines
 * read. InitBlendUnit registers the variables by id, offers the table, integer and SSE2 groups as
 * variants, lets the registry bind them, then fills the product and quotient tables and, with MMX
 * or SSE2, the alpha weight table. It has to run before a colour operation is called, since the
 * variables start out null and the tables zero. FinalizeBlendUnit releases just the alpha weight
 * table.
 */
#include "raster/blend.h"

#include <memory>

#include "raster/blend_channels.h"

namespace vt::VT_RASTER_NS {

PixelOpsRoutine* FinishPixelOps = nullptr;
BlendRegRoutine* MergePixel = nullptr;
BlendMemRoutine* MergePixelTo = nullptr;
BlendLineRoutine* MergePixelRow = nullptr;
BlendRegExRoutine* MergePixelWeighted = nullptr;
BlendMemExRoutine* MergePixelToWeighted = nullptr;
BlendLineExRoutine* MergePixelRowWeighted = nullptr;
CombineRegRoutine* CombinePixel = nullptr;
CombineMemRoutine* CombinePixelTo = nullptr;
CombineLineRoutine* CombinePixelRow = nullptr;
BlendRegRoutine* BlendPixel = nullptr;
BlendMemRoutine* BlendPixelTo = nullptr;
BlendLineRoutine* BlendPixelRow = nullptr;
BlendRegExRoutine* BlendPixelWeighted = nullptr;
BlendMemExRoutine* BlendPixelToWeighted = nullptr;
BlendLineExRoutine* BlendPixelRowWeighted = nullptr;
ChannelOpRoutine* Color32Max = nullptr;
ChannelOpRoutine* Color32Min = nullptr;
ChannelOpRoutine* Color32Average = nullptr;
ChannelOpRoutine* Color32Add = nullptr;
ChannelOpRoutine* Color32Sub = nullptr;
ChannelOpRoutine* Color32Div = nullptr;
ChannelOpRoutine* Color32Modulate = nullptr;
ChannelOpRoutine* Color32Difference = nullptr;
ChannelOpRoutine* Color32Exclusion = nullptr;
ScaleRoutine* Color32Scale = nullptr;
LightenRoutine* Color32Lighten = nullptr;

uint8_t ProductTable[256][256];
uint8_t QuotientTable[256][256];
const uint16_t (*AlphaWeightTable)[8] = nullptr;
bool MMXPresent = false;

namespace {

// Owns the storage that AlphaWeightTable points into; the public pointer is an aligned address
// inside this block and must not be freed itself.
std::unique_ptr<uint8_t[]> alpha_weight_block;

// The address of each id's routine variable, in id order.
void BindAllVariables(TFunctionRegistry& r) {
  // These ids are also the indexes into BlendGroup::routines, where signatures are erased, so both
  // orders must change together.
  r.BindVariable(0, &FinishPixelOps);
  r.BindVariable(1, &MergePixel);
  r.BindVariable(2, &MergePixelTo);
  r.BindVariable(3, &MergePixelRow);
  r.BindVariable(4, &MergePixelWeighted);
  r.BindVariable(5, &MergePixelToWeighted);
  r.BindVariable(6, &MergePixelRowWeighted);
  r.BindVariable(7, &CombinePixel);
  r.BindVariable(8, &CombinePixelTo);
  r.BindVariable(9, &CombinePixelRow);
  r.BindVariable(10, &BlendPixel);
  r.BindVariable(11, &BlendPixelTo);
  r.BindVariable(12, &BlendPixelRow);
  r.BindVariable(13, &BlendPixelWeighted);
  r.BindVariable(14, &BlendPixelToWeighted);
  r.BindVariable(15, &BlendPixelRowWeighted);
  r.BindVariable(16, &Color32Max);
  r.BindVariable(17, &Color32Min);
  r.BindVariable(18, &Color32Average);
  r.BindVariable(19, &Color32Add);
  r.BindVariable(20, &Color32Sub);
  r.BindVariable(21, &Color32Div);
  r.BindVariable(22, &Color32Modulate);
  r.BindVariable(23, &Color32Difference);
  r.BindVariable(24, &Color32Exclusion);
  r.BindVariable(25, &Color32Scale);
  r.BindVariable(26, &Color32Lighten);
}

void AddGroup(TFunctionRegistry& r, const BlendGroup& g, CpuFeatureSet required) {
  for (int id = 0; id < 27; ++id) {
    // A null entry means the group has no such routine, so the id keeps only the variants of other
    // groups.
    if (g.routines[id]) r.AddVariant(id, g.routines[id], required);
  }
}

// round(n / d), ties to even.
uint32_t RoundedQuotient(uint32_t n, uint32_t d) {
  const uint32_t q = n / d, twice_r = 2 * (n % d);
  // Ties need an even d: 5/2 gives 2 and 7/2 gives 4. ProductTable divides by 255 and so has none.
  return q + (twice_r > d || (twice_r == d && (q & 1)));
}

void BuildTables() {
  for (uint32_t j = 0; j < 256; ++j) {
    for (uint32_t i = 0; i < 256; ++i) {
      ProductTable[j][i] = static_cast<uint8_t>(RoundedQuotient(i * j, 255));
      // The cast keeps the low byte when i exceeds j: i = 255, j = 1 gives 65025, stored as 1.
      // Callers must keep i <= j for a true quotient.
      QuotientTable[j][i] = j ? static_cast<uint8_t>(RoundedQuotient(i * 255, j)) : 0;
    }
  }
}

void BuildAlphaWeightTable() {
  // The table takes 256 * 8 * 2 = 4096 bytes and aligning skips at most 15, so it fits.
  alpha_weight_block = std::make_unique<uint8_t[]>(8224);
  const auto base = reinterpret_cast<uintptr_t>(alpha_weight_block.get());
  auto* table = reinterpret_cast<uint16_t(*)[8]>((base + 15) & ~uintptr_t{15});
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 8; ++k) table[i][k] = static_cast<uint16_t>(i);
  }
  AlphaWeightTable = table;
}

}  // namespace

void InitBlendUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_Blend bindings");
  BindAllVariables(r);
  AddGroup(r, TableBlendGroup(), 0);
  AddGroup(r, IntegerBlendGroup(), 0);
  // The MMX group is not built: its rules are the SSE2 group's, and every x86-64 processor
  // has SSE2.
  AddGroup(r, Sse2BlendGroup(), FeatureBit(kCpuSse2));
  // The integer and SSE2 groups leave id 1 null, so MergeRule is its only rule.
  r.AddVariant(1, MergeRule);
  r.BindAll();
  BuildTables();
  MMXPresent = HasCpuFeature(kCpuMmx);
  if (MMXPresent || HasCpuFeature(kCpuSse2)) BuildAlphaWeightTable();
}

void FinalizeBlendUnit() {
  alpha_weight_block.reset();
  AlphaWeightTable = nullptr;
}

}  // namespace vt::VT_RASTER_NS
