// The time the crash reporter takes to read a program's own symbol data the first time it names
// an address: deciphering, unpacking and building the lookup tables.
//   symbol_data_load [benchmark flags] [SYMBOL_DATA_FILE]
// The file is what tools/symdata writes, by default the release program's
// (build/release/tools/symdata/velltarvik/symdata.bin).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "crash/core/map_file.h"
#include "crash/core/symbol_data.h"

namespace {

std::string g_data;

void BM_ReadOwnSymbolData(benchmark::State& state) {
  size_t publics = 0;
  for (auto _ : state) {
    vt::crash::TMapFile map;
    map.CodeStart = 0x555555554000;
    if (!vt::crash::ReadDebugInfoStream(map, g_data)) state.SkipWithError("no symbol data");
    publics = map.Publics.size();
    benchmark::DoNotOptimize(map.Lines.data());
  }
  state.counters["bytes"] = static_cast<double>(g_data.size());
  state.counters["functions"] = static_cast<double>(publics);
}
BENCHMARK(BM_ReadOwnSymbolData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* path = argc > 1 ? argv[1] : "build/release/tools/symdata/velltarvik/symdata.bin";
  std::ifstream in(path, std::ios::binary);
  g_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (g_data.empty()) {
    std::fprintf(stderr, "no symbol data in %s\n", path);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
