// Per-pixel colour operations: blending a colour over another by its alpha, weighted mixing,
// merging two colours that both carry alpha, and per-channel arithmetic. Every operation is
// called through a routine variable bound at start-up to the best variant the processor runs.
#pragma once

#include <cstdint>

#include "raster/bindings.h"
#include "raster/low_level.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

enum TCombineMode { cmBlend = 0, cmMerge = 1 };

inline constexpr uint8_t AlphaOf(TColor32 c) {
  return c >> 24;
}

using PixelOpsRoutine = void();
using BlendRegRoutine = TColor32(TColor32 f, TColor32 b);
using BlendMemRoutine = void(TColor32 f, TColor32& b);
using BlendRegExRoutine = TColor32(TColor32 f, TColor32 b, uint32_t m);
using BlendMemExRoutine = void(TColor32 f, TColor32& b, uint32_t m);
using BlendLineRoutine = void(const TColor32* src, TColor32* dst, int count);
using BlendLineExRoutine = void(const TColor32* src, TColor32* dst, int count, uint32_t m);
using CombineRegRoutine = TColor32(TColor32 x, TColor32 y, uint32_t w);
using CombineMemRoutine = void(TColor32 x, TColor32& y, uint32_t w);
using CombineLineRoutine = void(const TColor32* src, TColor32* dst, int count, uint32_t w);
using ChannelOpRoutine = TColor32(TColor32 a, TColor32 b);
using ScaleRoutine = TColor32(TColor32 c, uint32_t w);
using LightenRoutine = TColor32(TColor32 c, int amount);

// The bound routines, by registry id 0-26.
extern PixelOpsRoutine* FinishPixelOps;            // 0
extern BlendRegRoutine* MergePixel;                // 1
extern BlendMemRoutine* MergePixelTo;              // 2
extern BlendLineRoutine* MergePixelRow;            // 3
extern BlendRegExRoutine* MergePixelWeighted;      // 4
extern BlendMemExRoutine* MergePixelToWeighted;    // 5
extern BlendLineExRoutine* MergePixelRowWeighted;  // 6
extern CombineRegRoutine* CombinePixel;            // 7
extern CombineMemRoutine* CombinePixelTo;          // 8
extern CombineLineRoutine* CombinePixelRow;        // 9
extern BlendRegRoutine* BlendPixel;                // 10
extern BlendMemRoutine* BlendPixelTo;              // 11
extern BlendLineRoutine* BlendPixelRow;            // 12
extern BlendRegExRoutine* BlendPixelWeighted;      // 13
extern BlendMemExRoutine* BlendPixelToWeighted;    // 14
extern BlendLineExRoutine* BlendPixelRowWeighted;  // 15
extern ChannelOpRoutine* Color32Max;               // 16
extern ChannelOpRoutine* Color32Min;               // 17
extern ChannelOpRoutine* Color32Average;           // 18
extern ChannelOpRoutine* Color32Add;               // 19
extern ChannelOpRoutine* Color32Sub;               // 20
extern ChannelOpRoutine* Color32Div;               // 21
extern ChannelOpRoutine* Color32Modulate;          // 22
extern ChannelOpRoutine* Color32Difference;        // 23
extern ChannelOpRoutine* Color32Exclusion;         // 24
extern ScaleRoutine* Color32Scale;                 // 25
extern LightenRoutine* Color32Lighten;             // 26

// [j][i] = round(i * j / 255) and the low byte of round(i * 255 / j) (row 0 all zero).
extern uint8_t ProductTable[256][256];
extern uint8_t QuotientTable[256][256];
// Entry i holds eight 16-bit words of value i, 16-byte aligned; null unless MMX or SSE2.
extern const uint16_t (*AlphaWeightTable)[8];
extern bool MMXPresent;

// The routine variables of each combine mode.
inline BlendMemRoutine** const BlendMemByMode[2] = {&BlendPixelTo, &MergePixelTo};
inline BlendMemExRoutine** const BlendMemWeightedByMode[2] = {&BlendPixelToWeighted,
                                                              &MergePixelToWeighted};
inline BlendLineRoutine** const BlendLineByMode[2] = {&BlendPixelRow, &MergePixelRow};
inline BlendLineExRoutine** const BlendLineWeightedByMode[2] = {&BlendPixelRowWeighted,
                                                                &MergePixelRowWeighted};

// The variant groups, for tests and benchmarks that call one group directly. Each holds the
// routine of an id, or null where the group has no member.
struct BlendGroup {
  Routine routines[27];
  template <typename F>
  F* Get(int id) const {
    return reinterpret_cast<F*>(routines[id]);
  }
};
const BlendGroup& TableBlendGroup();
const BlendGroup& IntegerBlendGroup();
const BlendGroup& Sse2BlendGroup();

void InitBlendUnit();
void FinalizeBlendUnit();

}  // namespace vt::VT_RASTER_NS
