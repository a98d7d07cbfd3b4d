// Raster library throughput in megapixels a second: the bound blend, merge and combine row
// routines over full-HD rows, and stretches of a full-HD bitmap by each resampler, as the
// screen-region picker stretches its tint and as a thumbnail would be made.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "raster/bitmap.h"
#include "raster/resamplers.h"
#include "raster/startup.h"

namespace {

using namespace vt::raster;

constexpr int kW = 1920, kH = 1080;

struct Started {
  Started() { StartRasterLibrary(); }
} started;

std::vector<TColor32> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<TColor32> v(n);
  for (TColor32& c : v) c = rng();
  return v;
}

void SetRate(benchmark::State& state, int64_t pixels) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

template <typename Run>
void RowBench(benchmark::State& state, Run run) {
  const std::vector<TColor32> src = Noise(kW, 1);
  std::vector<TColor32> dst = Noise(kW, 2);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) run(src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  FinishPixelOps();
  SetRate(state, int64_t{kW} * kH);
}

void BM_BlendPixelRow(benchmark::State& state) {
  RowBench(state, [](const TColor32* s, TColor32* d) { BlendPixelRow(s, d, kW); });
}
BENCHMARK(BM_BlendPixelRow)->Unit(benchmark::kMillisecond);

void BM_BlendPixelRowWeighted(benchmark::State& state) {
  RowBench(state, [](const TColor32* s, TColor32* d) { BlendPixelRowWeighted(s, d, kW, 200); });
}
BENCHMARK(BM_BlendPixelRowWeighted)->Unit(benchmark::kMillisecond);

void BM_CombinePixelRow(benchmark::State& state) {
  RowBench(state, [](const TColor32* s, TColor32* d) { CombinePixelRow(s, d, kW, 100); });
}
BENCHMARK(BM_CombinePixelRow)->Unit(benchmark::kMillisecond);

void BM_MergePixelRow(benchmark::State& state) {
  RowBench(state, [](const TColor32* s, TColor32* d) { MergePixelRow(s, d, kW); });
}
BENCHMARK(BM_MergePixelRow)->Unit(benchmark::kMillisecond);

// The table rule called directly, for comparison with the bound SSE2 rule.
void BM_BlendPixelRowTableRule(benchmark::State& state) {
  auto* to = TableBlendGroup().Get<BlendMemRoutine>(11);
  RowBench(state, [to](const TColor32* s, TColor32* d) {
    for (int i = 0; i < kW; ++i) to(s[i], d[i]);
  });
}
BENCHMARK(BM_BlendPixelRowTableRule)->Unit(benchmark::kMillisecond);

std::unique_ptr<TCustomBitmap32> NoiseBitmap(int w, int h) {
  auto b = std::make_unique<TCustomBitmap32>();
  b->SetSize(w, h);
  const std::vector<TColor32> v = Noise(static_cast<size_t>(w) * h, 3);
  std::copy(v.begin(), v.end(), b->Bits());
  return b;
}

// Source size from the first two arguments, destination from the last two; the resampler by
// index into the class list; draw mode opaque or blend.
void BM_Stretch(benchmark::State& state) {
  auto src = NoiseBitmap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto dst = NoiseBitmap(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  src->SetResamplerClassName(ResamplerList()[static_cast<int>(state.range(4))]->name);
  src->StoreDrawMode(state.range(5) ? dmBlend : dmOpaque);
  state.SetLabel(src->ResamplerClassName() + (state.range(5) ? " blend" : " opaque"));
  for (auto _ : state) {
    src->StretchInto(*dst, dst->WholeRect());
    benchmark::DoNotOptimize(dst->Bits());
  }
  SetRate(state, int64_t{state.range(2)} * state.range(3));
}
BENCHMARK(BM_Stretch)
    ->Unit(benchmark::kMillisecond)
    ->Args({1, 1, kW, kH, 0, 1})  // the picker's tint over a full screen
    ->Args({kW, kH, 1280, 720, 0, 0})
    ->Args({1280, 720, kW, kH, 0, 0})
    ->Args({kW, kH, 1280, 720, 1, 0})
    ->Args({1280, 720, kW, kH, 1, 0})
    ->Args({kW, kH, 480, 270, 2, 0})
    ->Args({kW, kH, 1280, 720, 3, 0});

}  // namespace

BENCHMARK_MAIN();
