// Drawing-layer throughput: a full-screen per-pixel blend (a layered window's whole frame),
// a plain copy, a line of real text (repainted, and new each time), and a keyed window region
// built row by row, as the skinned form builds one.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/pango_text_engine.h"
#include "platform/gdi/region.h"

namespace {

using namespace vt::gdi;

// Callers fill their surfaces before the timed loop, so this slow pixel-by-pixel pass is not part
// of any figure.
Surface Filled(int w, int h, uint32_t pixel) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, pixel);
  return s;
}

void BM_AlphaBlendPerPixel(benchmark::State& state) {
  // The source is half transparent (alpha 0x80), and its colour bytes 40, 20 and 10 stay below
  // that alpha, as premultiplied pixels must.
  Surface src = Filled(1920, 1080, 0x80402010), dst = Filled(1920, 1080, 0xFF808080);
  Canvas canvas(dst);
  const Rect r{0, 0, 1920, 1080};
  for (auto _ : state) {
    // The constant alpha 200 scales the pixel's own 128 to about 100 of 255, so neither factor
    // drops out. The target is not refilled, so each pass blends over the last one's result.
    canvas.AlphaBlend(r, src, r, {kAcSrcOver, 0, 200, kAcSrcAlpha});
    benchmark::DoNotOptimize(dst.Data());
  }
  // The 64-bit iteration count comes first, which keeps the product in 64 bits: at 2,073,600
  // pixels a pass, an int would overflow after 1,035 passes.
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_AlphaBlendPerPixel)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
  Surface src = Filled(1920, 1080, 0x80402010), dst(1920, 1080);
  Canvas canvas(dst);
  for (auto _ : state) {
    canvas.BitBlt(0, 0, 1920, 1080, src, 0, 0);
    benchmark::DoNotOptimize(dst.Data());
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_BitBlt)->Unit(benchmark::kMillisecond);

void BM_PangoDrawTextEllipsis(benchmark::State& state) {
  Surface dst = Filled(300, 20, 0xFFFFFFFF);
  Canvas canvas(dst);
  // One engine serves the whole loop, so from the second pass on it meets a text it has already
  // seen.
  canvas.SetTextEngine(std::make_shared<PangoTextEngine>());
  canvas.brush().style = BrushStyle::kClear;
  canvas.font().height = -12;
  for (auto _ : state) {
    Rect r{0, 0, 300, 20};
    canvas.DrawText(u"C:/Users/Someone/Documents/Projects/Quarterly report (final, v3).docx", r,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}
BENCHMARK(BM_PangoDrawTextEllipsis)->Unit(benchmark::kMicrosecond);

// Every iteration a text the engine has not seen: shaping cost without the layout cache.
void BM_PangoPrefixExtentsFresh(benchmark::State& state) {
  PangoTextEngine engine;
  Font font;
  font.height = -12;
  int n = 0;
  for (auto _ : state) {
    // Joining the string is timed too, as part of each pass.
    const vt::base::String text =
        u"C:/Users/Someone/Documents/Projects/Quarterly report " + vt::base::IntToStr(++n);
    benchmark::DoNotOptimize(engine.PrefixExtents(font, text));
  }
}
BENCHMARK(BM_PangoPrefixExtentsFresh)->Unit(benchmark::kMicrosecond);

void BM_PangoDrawTextEllipsisFresh(benchmark::State& state) {
  Surface dst = Filled(300, 20, 0xFFFFFFFF);
  Canvas canvas(dst);
  canvas.SetTextEngine(std::make_shared<PangoTextEngine>());
  canvas.brush().style = BrushStyle::kClear;
  canvas.font().height = -12;
  // The count restarts with each call of this function, but so does the engine, so no engine gets
  // the same text twice.
  int n = 0;
  for (auto _ : state) {
    Rect r{0, 0, 300, 20};
    const vt::base::String text =
        u"C:/Users/Someone/Documents/Projects/Quarterly report (final, v3) " +
        vt::base::IntToStr(++n) + u".docx";
    canvas.DrawText(text, r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}
BENCHMARK(BM_PangoDrawTextEllipsisFresh)->Unit(benchmark::kMicrosecond);

void BM_KeyedRegionByRows(benchmark::State& state) {
  for (auto _ : state) {
    Region r;
    for (int y = 0; y < 400; ++y) {
      // Right edges cycle through 100 to 106 here and 500 down to 496 below, so neighbouring rows
      // always differ and cannot merge into taller rectangles: 400 rows leave 800 separate ones.
      // The gap before 120 keeps a row's two spans apart.
      r = r.Union(Region({0, y, 100 + y % 7, y + 1}));
      r = r.Union(Region({120, y, 500 - y % 5, y + 1}));
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_KeyedRegionByRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
