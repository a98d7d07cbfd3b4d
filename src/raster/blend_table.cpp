// The table-driven rules: the reference every other variant group is measured against.
#include <algorithm>

#include "raster/blend.h"
#include "raster/blend_channels.h"

namespace vt::VT_RASTER_NS {
namespace {

// Indexed as P[weight][channel]. Being a reference, it sees the values BuildTables writes later;
// row 255 returns the channel unchanged.
const uint8_t (&P)[256][256] = ProductTable;

void Finish() {}

// F over B by weight a, colour channels only; the alpha byte from `alpha_of`.
TColor32 Mix(TColor32 f, TColor32 b, uint32_t a, TColor32 alpha_of) {
  // The two weights add up to 255, so the rounded products never sum past 255 and cannot spill
  // into the next channel. With a = 128, x = 200, y = 100: 100 + 50 = 150.
  return PerChannel(
      f, b, [a](uint32_t x, uint32_t y) { return P[a][x] + P[255 - a][y]; }, alpha_of & 0xFF000000u,
      0, 16);
}

TColor32 BlendReg(TColor32 f, TColor32 b) {
  const uint32_t fa = AlphaOf(f);
  if (fa == 0) return b;
  if (fa == 255) return f;
  // A partial blend keeps B's alpha, whereas the full-weight return above hands back F with its
  // own.
  return Mix(f, b, fa, b);
}

void BlendMem(TColor32 f, TColor32& b) {
  if (AlphaOf(f) != 0) b = BlendReg(f, b);
}

void BlendLine(const TColor32* s, TColor32* d, int n) {
  // Goes through the bound variable, so the row follows whichever pixel variant was chosen, not
  // necessarily BlendMem above.
  for (int i = 0; i < n; ++i) BlendPixelTo(s[i], d[i]);
}

TColor32 BlendRegEx(TColor32 f, TColor32 b, uint32_t m) {
  // Master alpha scales F's alpha: 128 and 128 give a weight of 64. Only the low byte of m counts,
  // so 256 acts as 0.
  const uint32_t a = P[m & 0xFF][AlphaOf(f)];
  if (a == 0) return b;
  if (a == 255) return f;
  return Mix(f, b, a, b);
}

void BlendMemEx(TColor32 f, TColor32& b, uint32_t m) {
  b = BlendRegEx(f, b, m);
}

void BlendLineEx(const TColor32* s, TColor32* d, int n, uint32_t m) {
  for (int i = 0; i < n; ++i) BlendPixelToWeighted(s[i], d[i], m);
}

TColor32 CombineReg(TColor32 x, TColor32 y, uint32_t w) {
  if (w == 0) return y;
  // Also keeps 255 - a in Mix from wrapping below zero and indexing outside the table.
  if (w >= 255) return x;
  // Unlike a blend, a partial mix takes its alpha byte from x, the first colour.
  return Mix(x, y, w, x);
}

void CombineMem(TColor32 x, TColor32& y, uint32_t w) {
  if (w != 0) y = CombineReg(x, y, w);
}

void CombineLine(const TColor32* s, TColor32* d, int n, uint32_t w) {
  for (int i = 0; i < n; ++i) CombinePixelTo(s[i], d[i], w);
}

void MergeMem(TColor32 f, TColor32& b) {
  b = MergePixel(f, b);
}

void MergeLine(const TColor32* s, TColor32* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = MergePixel(s[i], d[i]);
}

TColor32 WithAlpha(TColor32 c, uint32_t a) {
  return (c & 0x00FFFFFF) | (a << 24);
}

TColor32 MergeRegEx(TColor32 f, TColor32 b, uint32_t m) {
  // Master alpha is applied to F's alpha first, so the merge sees an ordinary colour and its
  // shortcuts for alpha 0 and 255 still hold.
  return MergePixel(WithAlpha(f, P[m & 0xFF][AlphaOf(f)]), b);
}

void MergeMemEx(TColor32 f, TColor32& b, uint32_t m) {
  b = MergeRegEx(f, b, m);
}

void MergeLineEx(const TColor32* s, TColor32* d, int n, uint32_t m) {
  for (int i = 0; i < n; ++i) d[i] = MergeRegEx(s[i], d[i], m);
}

TColor32 Max(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return std::max(x, y); });
}
TColor32 Min(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return std::min(x, y); });
}
TColor32 Average(TColor32 a, TColor32 b) {
  // Shared bits plus half the differing ones, for four bytes at once without overflow. The mask
  // drops the bit shifted in from the byte above. It rounds down: 5 and 8 give 6.
  return (((a ^ b) >> 1) & 0x7F7F7F7F) + (a & b);
}
TColor32 Add(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return std::min(x + y, 255u); });
}
TColor32 Sub(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : 0; });
}
TColor32 Div(TColor32 a, TColor32 b) {
  // Divides b by a, the first argument: a = 128, b = 64 gives 128. A zero divisor gives 255, even
  // for 0 / 0.
  return PerChannel(a, b,
                    [](uint32_t x, uint32_t y) { return x ? std::min(y * 256 / x, 255u) : 255; });
}
TColor32 Modulate(TColor32 a, TColor32 b) {
  // Shifting divides by 256, not 255, so 255 times 255 gives 254.
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return (x * y) >> 8; });
}
TColor32 Difference(TColor32 a, TColor32 b) {
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; });
}
TColor32 Exclusion(TColor32 a, TColor32 b) {
  // Stays within 0..255, which PerChannel needs because it does not mask results: 255 and 0 give
  // 255, 255 and 255 give 2.
  return PerChannel(a, b, [](uint32_t x, uint32_t y) { return x + y - ((x * y) >> 7); });
}
TColor32 Scale(TColor32 c, uint32_t w) {
  // A weight of 256 leaves the colour unchanged and larger ones saturate: at 384, 100 becomes 150
  // and 200 becomes 255. Alpha is scaled too.
  return PerChannel(c, 0,
                    [w](uint32_t x, uint32_t) { return x * w >= 65536 ? 255 : (x * w) >> 8; });
}

}  // namespace

// The merge rule of two colours that both carry alpha; bound for id 1 on every processor.
TColor32 MergeRule(TColor32 f, TColor32 b) {
  const uint32_t fa = AlphaOf(f), ba = AlphaOf(b);
  if (fa == 0) return b;
  // Over an opaque B the result is opaque, so a plain blend is enough and no division by the
  // result alpha is needed.
  if (ba == 255) return BlendReg(f, b) | 0xFF000000u;
  if (fa == 255 || ba == 0) return f;
  // Combined coverage: two alphas of 128 give 128 + 128 - 64 = 192. It is at least 1 here, so the
  // zero row of QuotientTable is not used.
  const uint32_t ra = fa + ba - P[ba][fa];
  return PerChannel(
      f, b,
      [&](uint32_t fc, uint32_t bc) -> uint32_t {
        // B's channel is premultiplied, moved towards F by F's alpha, then divided by the result
        // alpha. The branches keep the table index non-negative. With both alphas 128, F = 255 and
        // B = 0, the moved value is 128 and the result 170. That value never exceeds ra, so the
        // quotient fits its byte.
        const uint32_t bp = P[ba][bc];
        return fc >= bp ? QuotientTable[ra][bp + P[fa][fc - bp]]
                        : QuotientTable[ra][bp - P[fa][bp - fc]];
      },
      ra << 24, 0, 16);
}

TColor32 LightenRule(TColor32 c, int amount) {
  return PerChannel(
      c, 0,
      [amount](uint32_t x, uint32_t) { return std::clamp(static_cast<int>(x) + amount, 0, 255); },
      c & 0xFF000000u, 0, 16);
}

const BlendGroup& TableBlendGroup() {
  // Entries stand in id order, 0 to 26, and none is null, so each id has a variant that needs no
  // processor feature.
  static const BlendGroup group{{
      AsRoutine(Finish),     AsRoutine(MergeRule),   AsRoutine(MergeMem),    AsRoutine(MergeLine),
      AsRoutine(MergeRegEx), AsRoutine(MergeMemEx),  AsRoutine(MergeLineEx), AsRoutine(CombineReg),
      AsRoutine(CombineMem), AsRoutine(CombineLine), AsRoutine(BlendReg),    AsRoutine(BlendMem),
      AsRoutine(BlendLine),  AsRoutine(BlendRegEx),  AsRoutine(BlendMemEx),  AsRoutine(BlendLineEx),
      AsRoutine(Max),        AsRoutine(Min),         AsRoutine(Average),     AsRoutine(Add),
      AsRoutine(Sub),        AsRoutine(Div),         AsRoutine(Modulate),    AsRoutine(Difference),
      AsRoutine(Exclusion),  AsRoutine(Scale),       AsRoutine(LightenRule),
  }};
  return group;
}

}  // namespace vt::VT_RASTER_NS
