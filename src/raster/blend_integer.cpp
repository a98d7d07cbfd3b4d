// The integer group: weights applied to two channels at once, (c * w + $800080) >> 8 per
// 16-bit lane, all four bytes mixed.
#include "raster/blend.h"
#include "raster/blend_channels.h"

namespace vt::VT_RASTER_NS {
namespace {

// Each byte of c times w, rounded as the paired lanes round.
TColor32 Weigh(TColor32 c, uint32_t w) {
  const uint32_t rb = (((c & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
  const uint32_t ag = ((((c >> 8) & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
  return rb | (ag << 8);
}

void Finish() {}

TColor32 CombineReg(TColor32 x, TColor32 y, uint32_t w) {
  if (w == 0) return y;
  if (w >= 255) return x;
  return Weigh(x, w) + Weigh(y, 255 - w);
}

void CombineMem(TColor32 x, TColor32& y, uint32_t w) {
  if (w != 0) y = CombineReg(x, y, w);
}

TColor32 BlendReg(TColor32 f, TColor32 b) {
  return CombineReg(f, b, AlphaOf(f));
}

void BlendMem(TColor32 f, TColor32& b) {
  b = BlendReg(f, b);
}

void BlendLine(const TColor32* s, TColor32* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = BlendReg(s[i], d[i]);
}

// The weighted forms leave the alpha byte 0, except that a full weight gives F itself.
TColor32 BlendRegEx(TColor32 f, TColor32 b, uint32_t m) {
  const uint32_t w = ((m + 1) * AlphaOf(f)) >> 8;
  if (w == 0) return b;
  if (w >= 255) return f;
  return (Weigh(f, w) + Weigh(b, 255 - w)) & 0x00FFFFFF;
}

void BlendMemEx(TColor32 f, TColor32& b, uint32_t m) {
  b = BlendRegEx(f, b, m);
}

}  // namespace

const BlendGroup& IntegerBlendGroup() {
  static const BlendGroup group = [] {
    BlendGroup g{};
    g.routines[0] = AsRoutine(Finish);
    g.routines[7] = AsRoutine(CombineReg);
    g.routines[8] = AsRoutine(CombineMem);
    g.routines[10] = AsRoutine(BlendReg);
    g.routines[11] = AsRoutine(BlendMem);
    g.routines[12] = AsRoutine(BlendLine);
    g.routines[13] = AsRoutine(BlendRegEx);
    g.routines[14] = AsRoutine(BlendMemEx);
    g.routines[26] = AsRoutine(LightenRule);
    return g;
  }();
  return group;
}

}  // namespace vt::VT_RASTER_NS
