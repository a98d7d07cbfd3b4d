/*
 * Samples a bitmap at fractional positions by weighting the pixels around them with a kernel.
 * BeginSampling fetches the outer colour and, except in dynamic mode, builds a weight table;
 * SampleAtFloat gets one set of weights per axis from Weights and sums the pixels; EndSampling
 * drops the table. The table reflects the kernel, mode and size at BeginSampling, so these should
 * stay unchanged until EndSampling. Whole rectangles take another path, through
 * ResampleWithKernel, without the table.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {
namespace {

int Round256(float v) {
  return static_cast<int>(std::nearbyint(static_cast<double>(v) * 256));
}

// Takes the difference from 256 off the centre weight w[0] of w[-r..r].
void CorrectCentre(int* w, int r) {
  // w points to the middle of its array, so the negative indexes are valid.
  int sum = 0;
  for (int i = -r; i <= r; ++i) sum += w[i];
  w[0] -= sum - 256;
}

struct Accumulator {
  int64_t a = 0, c[3] = {};

  // Adds a colour with a weight; colours of partial alpha count premultiplied.
  void Add(TColor32 p, int64_t w, bool premultiply_always) {
    const uint32_t alpha = p >> 24;
    // A fully transparent pixel adds nothing, so its hidden colour cannot tint the result.
    if (alpha == 0) return;
    a += alpha * w;
    for (int k = 0; k < 3; ++k) {
      const uint32_t ch = (p >> (8 * k)) & 0xFF;
      // Channel 200 at alpha 128 counts as 200 * 128 / 255 = 100.
      c[k] += w * (alpha == 255 && !premultiply_always ? ch : ch * alpha / 255);
    }
  }
};

}  // namespace

TKernelResampler::TKernelResampler() : kernel_(std::make_unique<TBoxKernel>()) {}

void TKernelResampler::ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect,
                                    const TRect& dst_clip, const TCustomBitmap32& src,
                                    const TRect& src_rect, TDrawMode draw_mode,
                                    const TPixelCombineEvent& combine) {
  ResampleWithKernel(dst, dst_rect, dst_clip, src, src_rect, *kernel_, draw_mode, combine);
}

// Takes ownership of the kernel. Passing the current one must do nothing, as reset would delete
// the very object it keeps.
void TKernelResampler::SetKernel(TCustomKernel* kernel) {
  if (!kernel || kernel == kernel_.get()) return;
  kernel_.reset(kernel);
  Changed();
}

void TKernelResampler::SetKernelClassName(const std::string& name) {
  if (name.empty() || name == KernelClassName()) return;
  // An unknown name leaves the current kernel in place.
  const TClass* c = KernelList().FindClassByName(name);
  if (!c) return;
  kernel_.reset(static_cast<TCustomKernel*>(c->create()));
  Changed();
}

void TKernelResampler::SetKernelMode(TKernelMode mode) {
  if (mode == kernel_mode_) return;
  kernel_mode_ = mode;
  Changed();
}

// A size of 0 or below is ignored: the table's rows are spread by TableSize - 1.
void TKernelResampler::SetTableSize(int size) {
  if (size <= 0) return;
  // At least 2, because TableSize - 1 is a divisor in BuildWeightTable.
  size = std::max(size, 2);
  if (size == table_size_) return;
  table_size_ = size;
  Changed();
}

void TKernelResampler::BeginSampling() {
  TCustomResampler::BeginSampling();
  outer_color_ = bitmap_->OuterColor();
  if (kernel_mode_ != kmDynamic) BuildWeightTable();
}

void TKernelResampler::EndSampling() {
  if (kernel_mode_ != kmDynamic) weight_table_.Delete();
}

void TKernelResampler::BuildWeightTable() {
  const int r = static_cast<int>(std::ceil(kernel_->SupportWidth()));
  weight_table_.SetSize(2 * r + 1, table_size_ + 1);
  for (int d = 0; d <= table_size_; ++d) {
    int* row = weight_table_.Row(d) + r;
    for (int i = -r; i <= r; ++i) {
      row[i] = Round256(kernel_->Evaluate(i + static_cast<float>(d) / (table_size_ - 1)));
    }
    CorrectCentre(row, r);
  }
}

// Fills w[-r..r] for a fraction f from 0 to 1; in each mode the weights add up to 256.
void TKernelResampler::Weights(float f, int r, int* w) const {
  if (kernel_mode_ == kmDynamic) {
    for (int i = -r; i <= r; ++i) w[i] = Round256(kernel_->Evaluate(i + f));
    CorrectCentre(w, r);
    return;
  }
  auto& table = const_cast<TIntegerMap&>(weight_table_);
  if (kernel_mode_ == kmTableNearest) {
    // Table rows were corrected when built, so a plain copy keeps their sum.
    const int* row = table.Row(static_cast<int>(std::nearbyint(f * (table_size_ - 1)))) + r;
    std::copy(row - r, row + r + 1, w - r);
    return;
  }
  // A row position in 16.16 fixed point: size 5 and f = 0.3 give 78643, that is row 1 and a
  // remainder of 13107.
  const int fixed = static_cast<int>(std::nearbyint(f * (table_size_ - 1) * 65536.0));
  const int k = fixed >> 16, t = fixed & 0xFFFF;
  const int* lo = table.Row(k) + r;
  const int* hi = table.Row(std::min(k + 1, table_size_)) + r;
  for (int i = -r; i <= r; ++i) {
    const int64_t step = static_cast<int64_t>(hi[i] - lo[i]) * t + 0x7FFF;
    w[i] = lo[i] + static_cast<int>(step >= 0 ? step / 65536 : -((-step) / 65536));
  }
  // Each weight was rounded on its own, so the sum needs correcting again.
  CorrectCentre(w, r);
}

TColor32 TKernelResampler::SampleAtFloat(float x, float y) {
  const int r = static_cast<int>(std::ceil(kernel_->SupportWidth()));
  // Rounding up keeps the fraction px - x from 0 to below 1: x = 2.25 gives px = 3 and 0.75, so
  // offset -1 lies at distance -0.25.
  const int px = static_cast<int>(std::ceil(x)), py = static_cast<int>(std::ceil(y));
  const TPixelAccessMode mode = PixelAccessMode();
  int x_lo = -r, x_hi = r, y_lo = -r, y_hi = r;
  bool cut = false;
  if (mode == pamSafe || mode == pamTransparentEdge) {
    // px equal to clip_.right is let through, since an x just past the last column rounds up to
    // it.
    if (px < clip_.left || px > clip_.right || py < clip_.top || py > clip_.bottom) {
      return mode == pamSafe ? outer_color_ : 0;
    }
    // Limits the kernel's window to the clip: with left edge 0, px = 1 and r = 2, x_lo becomes -1.
    // The bounds are inclusive.
    x_lo = std::max(x_lo, clip_.left - px), x_hi = std::min(x_hi, clip_.right - 1 - px);
    y_lo = std::max(y_lo, clip_.top - py), y_hi = std::min(y_hi, clip_.bottom - 1 - py);
    cut = x_lo != -r || x_hi != r || y_lo != -r || y_hi != r;
  }
  std::vector<int> wx_store(2 * r + 1), wy_store(2 * r + 1);
  int* wx = wx_store.data() + r;
  int* wy = wy_store.data() + r;
  Weights(px - x, r, wx);
  Weights(py - y, r, wy);
  const WrapRoutine wrap_x = WrapRoutineForRange(bitmap_->WrapMode(), clip_.left, clip_.right - 1);
  const WrapRoutine wrap_y = WrapRoutineForRange(bitmap_->WrapMode(), clip_.top, clip_.bottom - 1);
  Accumulator total;
  for (int j = y_lo; j <= y_hi; ++j) {
    if (wy[j] == 0) continue;
    Accumulator row;
    for (int i = x_lo; i <= x_hi; ++i) {
      int sx = px + i, sy = py + j;
      if (mode == pamWrap) {
        sx = wrap_x(sx, clip_.left, clip_.right - 1);
        sy = wrap_y(sy, clip_.top, clip_.bottom - 1);
      }
      row.Add(bitmap_->PixelAt(sx, sy), wx[i], false);
    }
    // Both weights are in 256ths, so the totals carry a scale of 65536.
    total.a += row.a * wy[j];
    for (int k = 0; k < 3; ++k) total.c[k] += row.c[k] * wy[j];
  }
  // The cut-off places count with the outer colour, so the weights still add up to 65536. In
  // pamTransparentEdge they are left out, and the result fades towards the edge.
  if (mode == pamSafe && cut && (outer_color_ >> 24) != 0) {
    for (int j = -r; j <= r; ++j) {
      for (int i = -r; i <= r; ++i) {
        if (i >= x_lo && i <= x_hi && j >= y_lo && j <= y_hi) continue;
        total.Add(outer_color_, int64_t{wx[i]} * wy[j], true);
      }
    }
  }
  const bool clamps = kernel_->ClampsResult();
  auto channel = [clamps](int64_t sum) {
    // Adding 0x7FFF before the shift rounds to the nearest value.
    const int64_t v = (sum + 0x7FFF) >> 16;
    return clamps ? std::clamp<int64_t>(v, 0, 255) : v & 0xFF;
  };
  const int64_t alpha = channel(total.a);
  // Leaves before the division by alpha below.
  if (alpha == 0) return 0;
  TColor32 result = static_cast<TColor32>(alpha) << 24;
  for (int k = 0; k < 3; ++k) {
    int64_t v = channel(total.c[k]);
    if (alpha != 255) {
      // Undoes the premultiplication of Accumulator: a sum of 100 at alpha 128 becomes 100 * 255 /
      // 128 = 199. It starts from the unclamped sum, so the limit applies only to the final value.
      v = ((total.c[k] + 0x7FFF) >> 16) * 255 / alpha;
      v = clamps ? std::clamp<int64_t>(v, 0, 255) : v & 0xFF;
    }
    result |= static_cast<TColor32>(v) << (8 * k);
  }
  return result;
}

}  // namespace vt::VT_RASTER_NS
