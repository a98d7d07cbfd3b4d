// The SSE2 group: each channel widened to 16 bits and moved from B towards F by w/256,
// result = (B * 256 + (F - B) * w + 128) >> 8, alpha included. The pixel forms are scalar code
// that keeps this rounding exactly; the row forms run it in SSE2 instructions. A full weight
// gives F itself. Channel arithmetic whose rule is the table rule shares the table routines.
#include "raster/blend.h"
#include "raster/blend_channels.h"
#include "raster/blend_sse2_rows.h"

namespace vt::VT_RASTER_NS {
namespace {

TColor32 Lerp(TColor32 f, TColor32 b, uint32_t w) {
  return PerChannel(f, b, [w](uint32_t fc, uint32_t bc) {
    return static_cast<uint32_t>(
               static_cast<int>(bc) * 256 +
               (static_cast<int>(fc) - static_cast<int>(bc)) * static_cast<int>(w) + 128) >>
           8;
  });
}

void Finish() {}

TColor32 CombineReg(TColor32 x, TColor32 y, uint32_t w) {
  if (w == 0) return y;
  if (w >= 255) return x;
  return Lerp(x, y, w);
}

void CombineMem(TColor32 x, TColor32& y, uint32_t w) {
  if (w != 0) y = CombineReg(x, y, w);
}

void CombineLine(const TColor32* s, TColor32* d, int n, uint32_t w) {
  if (w == 0) return;
  int i = w >= 255 ? 0 : CombineRowsSse2(s, d, n, w);
  for (; i < n; ++i) CombineMem(s[i], d[i], w);
}

TColor32 BlendReg(TColor32 f, TColor32 b) {
  return CombineReg(f, b, AlphaOf(f));
}

void BlendMem(TColor32 f, TColor32& b) {
  b = BlendReg(f, b);
}

void BlendLine(const TColor32* s, TColor32* d, int n) {
  for (int i = BlendRowsSse2(s, d, n); i < n; ++i) d[i] = BlendReg(s[i], d[i]);
}

TColor32 BlendRegEx(TColor32 f, TColor32 b, uint32_t m) {
  return CombineReg(f, b, (((m & 0xFF) + 1) * AlphaOf(f)) >> 8);
}

void BlendMemEx(TColor32 f, TColor32& b, uint32_t m) {
  b = BlendRegEx(f, b, m);
}

void BlendLineEx(const TColor32* s, TColor32* d, int n, uint32_t m) {
  for (int i = BlendRowsWeightedSse2(s, d, n, m & 0xFF); i < n; ++i) {
    d[i] = BlendRegEx(s[i], d[i], m);
  }
}

}  // namespace

const BlendGroup& Sse2BlendGroup() {
  static const BlendGroup group = [] {
    BlendGroup g{};
    const BlendGroup& table = TableBlendGroup();
    for (int id : {16, 17, 19, 20, 22, 23, 24, 25, 26}) g.routines[id] = table.routines[id];
    g.routines[0] = AsRoutine(Finish);
    g.routines[7] = AsRoutine(CombineReg);
    g.routines[8] = AsRoutine(CombineMem);
    g.routines[9] = AsRoutine(CombineLine);
    g.routines[10] = AsRoutine(BlendReg);
    g.routines[11] = AsRoutine(BlendMem);
    g.routines[12] = AsRoutine(BlendLine);
    g.routines[13] = AsRoutine(BlendRegEx);
    g.routines[14] = AsRoutine(BlendMemEx);
    g.routines[15] = AsRoutine(BlendLineEx);
    return g;
  }();
  return group;
}

}  // namespace vt::VT_RASTER_NS
