// Resampling with a kernel: per-axis cluster tables of weights in 1/256, then a vertical pass
// into a row buffer and a horizontal pass into the destination.
#include <algorithm>
#include <cmath>

#include "raster/pixel_writer.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {
namespace {

// Weights are whole 256ths: 0.5 becomes 128.
int Round256(long double v) {
  return static_cast<int>(std::nearbyint(v * 256));
}

// Takes the difference from 256 off the middle entry.
void Normalise(TCluster& cluster) {
  // Rounded weights 85, 85, 85 add up to 255, so the middle one becomes 86. Without this a flat
  // area would change its brightness. The cluster must not be empty.
  int sum = 0;
  for (const TPointRec& p : cluster) sum += p.Weight;
  cluster[(cluster.size() - 1) / 2].Weight -= sum - 256;
}

TCluster BuildCluster(double u, double h, int s0, int s1, const TCustomKernel& kernel) {
  const double width = kernel.SupportWidth();
  const bool enlarging = h >= 1;
  const double radius = enlarging ? width : width / h;
  TCluster cluster;
  for (int j = static_cast<int>(std::floor(u - radius)); j <= std::ceil(u + radius); ++j) {
    const int w = enlarging ? Round256(kernel.Evaluate(static_cast<float>(u - j)))
                            : Round256(h * kernel.Evaluate(static_cast<float>(h * (u - j))));
    // Positions beyond the source fall on its border pixel, which may then appear several times,
    // each time with its own weight.
    if (w != 0) cluster.push_back({std::clamp(j, s0, s1 - 1), w});
  }
  // All weights may round to 0. One full-weight entry keeps the cluster usable for Normalise and
  // for callers that read its front.
  if (cluster.empty()) {
    cluster.push_back({std::clamp(static_cast<int>(std::floor(u)), s0, s1 - 1), 256});
  }
  Normalise(cluster);
  return cluster;
}

}  // namespace

// Entry i - c0 belongs to destination coordinate i. The scale comes from the whole range d0 to d1,
// not from the clip c0 to c1, so clipping does not shift the picture.
TMappingTable BuildClusterTable(int s0, int s1, int d0, int d1, int c0, int c1,
                                const TCustomKernel& kernel) {
  const int src_size = s1 - s0, dst_size = d1 - d0;
  TMappingTable table;
  if (src_size <= 0 || c1 <= c0) return table;
  // A single source pixel takes the full weight; this also keeps src_size - 1 from being a zero
  // divisor below.
  if (src_size == 1) return TMappingTable(c1 - c0, TCluster{{s0, 256}});
  const double h = EdgeToEdgeMapping ? static_cast<double>(dst_size) / src_size
                                     : static_cast<double>(dst_size - 1) / (src_size - 1);
  // One destination pixel without edge-to-edge mapping gives h = 0, which cannot be divided by, so
  // the middle source pixel is used.
  if (h <= 0) return TMappingTable(c1 - c0, TCluster{{(s0 + s1) / 2, 256}});
  table.reserve(c1 - c0);
  for (int i = c0; i < c1; ++i) {
    // Edge to edge, 4 pixels enlarged to 8 give h = 2, and destination pixels 0 and 1 map to -0.25
    // and 0.25.
    const double u = EdgeToEdgeMapping ? s0 - 0.5 + (i - d0 + 0.5) / h : s0 + (i - d0) / h;
    table.push_back(BuildCluster(u, h, s0, s1, kernel));
  }
  return table;
}

namespace {

// Channel sums, scaled by 256 after the vertical pass and by 65536 after both; ToColor's shift by
// 16 removes the scale.
struct Sums {
  int64_t c[4];
};

TColor32 ToColor(const Sums& s, bool clamps) {
  TColor32 result = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t v = clamps ? std::clamp<int64_t>(s.c[k] >> 16, 0, 255) : (s.c[k] >> 16) & 0xFF;
    result |= static_cast<TColor32>(v) << (8 * k);
  }
  return result;
}

}  // namespace

void ResampleWithKernel(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                        const TCustomBitmap32& src, const TRect& src_rect,
                        const TCustomKernel& kernel, TDrawMode draw_mode,
                        const TPixelCombineEvent& combine) {
  if (draw_mode == dmBlend && src.MasterAlpha() == 0) return;
  // Runs FinishPixelOps on every exit from here on, including the return for empty tables and an
  // exception.
  struct Finish {
    ~Finish() { FinishPixelOps(); }
  } finish;
  const TMappingTable map_x =
      BuildClusterTable(src_rect.left, src_rect.right, dst_rect.left, dst_rect.right, dst_clip.left,
                        dst_clip.right, kernel);
  const TMappingTable map_y =
      BuildClusterTable(src_rect.top, src_rect.bottom, dst_rect.top, dst_rect.bottom, dst_clip.top,
                        dst_clip.bottom, kernel);
  if (map_x.empty() || map_y.empty()) return;
  // Finds the source columns the horizontal clusters use, so the vertical pass works on no others:
  // positions 3 to 9 need a buffer of 7 entries.
  int lo = map_x.front().front().Pos, hi = lo;
  for (const TCluster& c : map_x) {
    for (const TPointRec& p : c) lo = std::min(lo, p.Pos), hi = std::max(hi, p.Pos);
  }
  std::vector<Sums> buffer(hi - lo + 1);
  const PixelWriter write(src, draw_mode, combine);
  const bool clamps = kernel.ClampsResult();
  for (int y = dst_clip.top; y < dst_clip.bottom; ++y) {
    // The buffer is refilled for each destination row, since each row has its own vertical
    // cluster.
    const TCluster& vertical = map_y[y - dst_clip.top];
    for (int x = lo; x <= hi; ++x) {
      Sums s{};
      for (const TPointRec& p : vertical) {
        const TColor32 c = src.PixelAt(x, p.Pos);
        for (int k = 0; k < 4; ++k)
          s.c[k] += p.Weight * static_cast<int64_t>((c >> (8 * k)) & 0xFF);
      }
      buffer[x - lo] = s;
    }
    TColor32* d = dst.PixelAddress(dst_clip.left, y);
    for (int x = dst_clip.left; x < dst_clip.right; ++x, ++d) {
      Sums s{};
      for (const TPointRec& p : map_x[x - dst_clip.left]) {
        for (int k = 0; k < 4; ++k) s.c[k] += p.Weight * buffer[p.Pos - lo].c[k];
      }
      write(ToColor(s, clamps), *d);
    }
  }
}

}  // namespace vt::VT_RASTER_NS
