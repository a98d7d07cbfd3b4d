// The low-level routines every unit uses: runs of colours, clamping and wrapping of
// coordinates, 16.16 fixed point, the tick count and the performance timer.
#pragma once

#include <cstdint>

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using TColor32 = uint32_t;
using TFixed = int32_t;  // 16.16

// Bound (low-level registry, id 0): writes `count` copies of `value`.
using FillColorsRoutine = void(TColor32* dst, int count, TColor32 value);
extern FillColorsRoutine* FillColors;

void MoveColors(const TColor32* src, TColor32* dst, int count);

enum TWrapMode { wmClamp = 0, wmRepeat = 1, wmMirror = 2 };

int ClampInt(int value, int min, int max);
// The range max - min + 1 must be positive (asserted).
int WrapInt(int value, int min, int max);
int MirrorInt(int value, int min, int max);
// Only for ranges of a power-of-two length starting at min >= 0.
int WrapPowerOfTwo(int value, int min, int max);
int MirrorPowerOfTwo(int value, int min, int max);
void DivAndMod(int a, int b, int& quotient, int& remainder);

using WrapRoutine = int (*)(int value, int min, int max);
WrapRoutine WrapRoutineFor(TWrapMode mode);
WrapRoutine WrapRoutineForRange(TWrapMode mode, int min, int max);

inline constexpr TFixed Fixed(int value) {
  return static_cast<TFixed>(static_cast<uint32_t>(value) << 16);
}
inline constexpr int FixedToIntDown(TFixed v) {
  return v >> 16;
}
inline constexpr int FixedToIntUp(TFixed v) {
  return static_cast<int>((static_cast<int64_t>(v) + 0xFFFF) >> 16);
}
inline constexpr int FixedToIntNearest(TFixed v) {
  return static_cast<int>((static_cast<int64_t>(v) + 0x7FFF) >> 16);
}
TFixed FixedProduct(TFixed a, TFixed b);
// b must not be 0 (asserted).
TFixed FixedQuotient(TFixed a, TFixed b);

// Milliseconds of a monotonic clock.
uint32_t SystemTickCount();

class TPerfTimer {
 public:
  int64_t Frequency = 0;
  int64_t CountStart = 0;
  int64_t CountStop = 0;
  int64_t ReadMicroseconds();
};
void StartTimer(TPerfTimer& timer);
// The global timer of the system unit; exists between start-up and shut-down.
TPerfTimer* GlobalPerfTimer();

// Start-up of the units (startup.cpp calls these in order).
void InitSystemUnit();
void FinalizeSystemUnit();
void InitLowLevelUnit();

}  // namespace vt::VT_RASTER_NS
