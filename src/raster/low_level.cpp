/*
 * Provides colour fills and moves, coordinate wrapping, fixed-point arithmetic and a monotonic
 * clock. Fills go through the FillColors pointer, which is null until InitLowLevelUnit registers
 * the candidates and binds it. InitSystemUnit queries the CPU features and creates the global
 * timer, which lives until FinalizeSystemUnit.
 */
#include "raster/low_level.h"

#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "raster/bindings.h"

namespace vt::VT_RASTER_NS {

FillColorsRoutine* FillColors = nullptr;

namespace {

void FillLoop(TColor32* dst, int count, TColor32 value) {
  for (int i = count - 1; i >= 0; --i) dst[i] = value;
}

void FillPlain(TColor32* dst, int count, TColor32 value) {
  if (count > 0) std::fill_n(dst, count, value);
}

void FillPairs(TColor32* dst, int count, TColor32 value) {
  if (count <= 0) return;
  // An odd count writes one colour first and pairs after it: 5 is 1 + 2 * 2.
  if (count & 1) *dst++ = value;
  const uint64_t pair = (static_cast<uint64_t>(value) << 32) | value;
  for (int i = 0; i < count / 2; ++i) std::memcpy(dst + 2 * i, &pair, 8);
}

void FillSse2(TColor32* dst, int count, TColor32 value) {
  if (count <= 0) return;
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  int i = 0;
  // Unaligned stores, so dst needs no 16-byte alignment. The loop below writes the last 0 to 3
  // colours.
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  for (; i < count; ++i) dst[i] = value;
}

std::unique_ptr<TPerfTimer> global_timer;

int Range(int min, int max) {
  const int r = max - min + 1;
  assert(r > 0 && "wrap range must not be empty");
  return r;
}

bool IsPowerOfTwoRange(int min, int max) {
  if (min < 0 || max < min) return false;
  // Computed in 64 bits so that 0..INT_MAX doesn't overflow.
  const int64_t r = int64_t{max} - min + 1;
  return (r & (r - 1)) == 0;
}

int64_t Counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

}  // namespace

void MoveColors(const TColor32* src, TColor32* dst, int count) {
  // memmove allows the runs to overlap. Count is in colours of 4 bytes.
  if (src != dst && count > 0) std::memmove(dst, src, static_cast<size_t>(count) * 4);
}

int ClampInt(int value, int min, int max) {
  if (value > max) return max;
  if (value < min) return min;
  return value;
}

int WrapInt(int value, int min, int max) {
  const int r = Range(min, max);
  // The remainder of a negative number is zero or negative, so it is taken back from max: in 0..3,
  // -2 gives 3 + (-5 % 4) = 2.
  if (value < min) return max + (value - max) % r;
  return min + (value - min) % r;
}

void DivAndMod(int a, int b, int& quotient, int& remainder) {
  quotient = a / b;
  remainder = a % b;
}

int MirrorInt(int value, int min, int max) {
  const int r = Range(min, max);
  int q = 0, m = 0;
  DivAndMod(value < min ? value - max : value - min, r, q, m);
  const int v = m + (value < min ? max : min);
  // Odd periods run backwards, and edge values repeat: in 0..3, 4 gives 3 and -1 gives 0.
  return (q & 1) ? min + max - v : v;
}

int WrapPowerOfTwo(int value, int min, int max) {
  assert(IsPowerOfTwoRange(min, max));
  return min + ((value - min) & (max - min));
}

int MirrorPowerOfTwo(int value, int min, int max) {
  assert(IsPowerOfTwoRange(min, max));
  const int d = (value - min) & (max - min);
  // The bit just above the mask tells odd periods from even ones, also for negative values in
  // two's complement.
  return ((value - min) & (max - min + 1)) ? max - d : min + d;
}

WrapRoutine WrapRoutineFor(TWrapMode mode) {
  if (mode == wmRepeat) return WrapInt;
  if (mode == wmMirror) return MirrorInt;
  return ClampInt;
}

WrapRoutine WrapRoutineForRange(TWrapMode mode, int min, int max) {
  // The mask routines avoid a division, but the result is valid only for the range given here.
  if (mode != wmClamp && IsPowerOfTwoRange(min, max)) {
    return mode == wmRepeat ? WrapPowerOfTwo : MirrorPowerOfTwo;
  }
  return WrapRoutineFor(mode);
}

TFixed FixedProduct(TFixed a, TFixed b) {
  // The shift rounds down, whereas FixedQuotient truncates towards zero. Products outside 16.16
  // lose their high bits.
  return static_cast<TFixed>((int64_t{a} * b) >> 16);
}

TFixed FixedQuotient(TFixed a, TFixed b) {
  assert(b != 0 && "fixed-point division by zero");
  return static_cast<TFixed>(int64_t{a} * 65536 / b);
}

uint32_t SystemTickCount() {
  // Wraps to 0 after about 49.7 days, so compare ticks by unsigned subtraction.
  return static_cast<uint32_t>(Counter() / 1000000);
}

void StartTimer(TPerfTimer& timer) {
  timer.CountStart = Counter();
}

// Measures from CountStart, so StartTimer must come first. Reading doesn't restart the timer; 1500
// ns rounds to 2.
int64_t TPerfTimer::ReadMicroseconds() {
  CountStop = Counter();
  Frequency = 1000000000;
  assert(Frequency > 0);
  const long double us = static_cast<long double>(CountStop - CountStart) * 1000000 / Frequency;
  return static_cast<int64_t>(us + (us >= 0 ? 0.5L : -0.5L));
}

TPerfTimer* GlobalPerfTimer() {
  // Null before InitSystemUnit and after FinalizeSystemUnit; the caller doesn't own it.
  return global_timer.get();
}

void InitSystemUnit() {
  QueryCpuFeatures();
  global_timer = std::make_unique<TPerfTimer>();
}

void FinalizeSystemUnit() {
  global_timer.reset();
}

void InitLowLevelUnit() {
  TFunctionRegistry& r = CreateRegistry("RB32_LowLevel bindings");
  r.BindVariable(0, &FillColors);
  // The first two variants require no CPU feature, so there is a candidate on any processor.
  r.AddVariant(0, FillLoop);
  r.AddVariant(0, FillPlain);
  r.AddVariant(0, FillPairs, FeatureBit(kCpuMmx));
  r.AddVariant(0, FillSse2, FeatureBit(kCpuSse2));
  r.BindAll();
}

}  // namespace vt::VT_RASTER_NS
