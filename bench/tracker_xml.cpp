// The trackers' XML readers on crafted replies that used to take quadratic time and memory:
// - every <sArea> of a FogBugz-style list (FindXmlValues) in a reply of one "<sArea>" repeated
//   and closed once at the end;
// - the outermost <a> elements (XmlChildren) of "<a>" nested N deep and closed N times.
// Each size is run once; linear readers take about twice as long for twice the bytes.
#include "crash/delivery/tracker_xml.h"

#include <benchmark/benchmark.h>

#include <string>

#include "crash/delivery/fogbugz.h"

namespace {

std::string Repeated(std::string_view unit, size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// "<sArea>" is 7 bytes: 20,000 of them make a reply of 140 KB.
void OpenAreas(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string reply = Repeated("<sArea>", count) + "</sArea>";
  for (auto _ : state) benchmark::DoNotOptimize(vt::crash::FindXmlValues(reply, "<sArea>"));
  state.counters["KB"] = double(reply.size()) / 1000;
}
BENCHMARK(OpenAreas)->Arg(20000)->Arg(40000)->Arg(400000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

// "<a>" and "</a>" make 7 bytes a level: 45,715 levels make 320 KB.
void NestedElements(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  const std::string reply = Repeated("<a>", depth) + Repeated("</a>", depth);
  for (auto _ : state) benchmark::DoNotOptimize(vt::crash::XmlChildren(reply, "a"));
  state.counters["KB"] = double(reply.size()) / 1000;
}
BENCHMARK(NestedElements)
    ->Arg(45715)
    ->Arg(91430)
    ->Arg(914300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
