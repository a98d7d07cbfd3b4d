// The SSE2 group's row forms with SSE2 instructions, four pixels a step: each channel widened to
// 16 bits and moved from B towards F as (B * 256 + (F - B) * w + 128) >> 8. The arithmetic
// wraps in 16 bits, but the true result always lies in 0..65535, so the low 16 bits are exact.
// A full weight gives F itself, as in the scalar forms, which handle the last few pixels.
#include "raster/blend_sse2_rows.h"

#include <emmintrin.h>

namespace vt::VT_RASTER_NS {
namespace {

// Two pixels widened to 16-bit lanes, moved towards f by the weights in w.
__m128i Lerp(__m128i f, __m128i b, __m128i w) {
  const __m128i moved = _mm_mullo_epi16(_mm_sub_epi16(f, b), w);
  const __m128i sum =
      _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(b, 8), moved), _mm_set1_epi16(128));
  const __m128i r = _mm_srli_epi16(sum, 8);
  const __m128i full = _mm_cmpeq_epi16(w, _mm_set1_epi16(255));
  return _mm_or_si128(_mm_and_si128(full, f), _mm_andnot_si128(full, r));
}

// Each pixel's alpha word copied to its four lanes.
__m128i AlphaWords(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// Applies `weights(f16)` -> w16 to four pixels at a time.
template <typename Weights>
int Rows(const TColor32* s, TColor32* d, int n, Weights weights) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i flo = _mm_unpacklo_epi8(f, zero), fhi = _mm_unpackhi_epi8(f, zero);
    const __m128i lo = Lerp(flo, _mm_unpacklo_epi8(b, zero), weights(flo));
    const __m128i hi = Lerp(fhi, _mm_unpackhi_epi8(b, zero), weights(fhi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}

}  // namespace

int BlendRowsSse2(const TColor32* s, TColor32* d, int n) {
  return Rows(s, d, n, AlphaWords);
}

int BlendRowsWeightedSse2(const TColor32* s, TColor32* d, int n, uint32_t m) {
  const __m128i m1 = _mm_set1_epi16(static_cast<short>(m + 1));
  return Rows(s, d, n, [m1](__m128i f16) {
    return _mm_srli_epi16(_mm_mullo_epi16(AlphaWords(f16), m1), 8);
  });
}

int CombineRowsSse2(const TColor32* s, TColor32* d, int n, uint32_t w) {
  const __m128i w16 = _mm_set1_epi16(static_cast<short>(w));
  return Rows(s, d, n, [w16](__m128i) { return w16; });
}

}  // namespace vt::VT_RASTER_NS
