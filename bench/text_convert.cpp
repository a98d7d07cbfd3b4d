// Throughput of the UTF-16 <-> UTF-8 conversions that run on every path handed to the OS.
#include <benchmark/benchmark.h>

#include "base/text.h"

namespace {

void BM_ToUtf8(benchmark::State& state) {
  vt::base::String s = u"Documents/Fotos 2019/Urlaub \u00e4\u00f6\u00fc/IMG_0001.JPG";
  for (auto _ : state) benchmark::DoNotOptimize(vt::base::ToUtf8(s));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToUtf8);

void BM_FromUtf8(benchmark::State& state) {
  std::string s = "Documents/Fotos 2019/Urlaub \xc3\xa4\xc3\xb6\xc3\xbc/IMG_0001.JPG";
  for (auto _ : state) benchmark::DoNotOptimize(vt::base::FromUtf8(s));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromUtf8);

}  // namespace

BENCHMARK_MAIN();
