// Samplers and resamplers: reading a bitmap at fractional positions, and drawing a rectangle
// of one bitmap into a rectangle of another of a different size.
#pragma once

#include <memory>
#include <vector>

#include "raster/bitmap.h"
#include "raster/containers.h"
#include "raster/geometry.h"
#include "raster/integer_map.h"
#include "raster/kernels.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

class TCustomSampler : public TNotifiablePersistent {
 public:
  // Each converts to the next; a subclass overrides at least one.
  virtual TColor32 SampleAtInt(int x, int y);
  virtual TColor32 SampleAtFixed(TFixed x, TFixed y);
  virtual TColor32 SampleAtFloat(float x, float y);
  virtual void BeginSampling() {}
  virtual void EndSampling() {}
  virtual bool HasSampleBounds() const { return false; }
  virtual TFloatRect SampleBounds() const { return {-kInfinity, -kInfinity, kInfinity, kInfinity}; }
};

enum TPixelAccessMode { pamUnsafe = 0, pamSafe = 1, pamWrap = 2, pamTransparentEdge = 3 };

class TCustomResampler : public TCustomSampler {
 public:
  // Makes the resampler `bitmap`'s own (the bitmap takes ownership).
  void AttachTo(TCustomBitmap32& bitmap);
  TCustomBitmap32* Bitmap() const { return bitmap_; }
  virtual float KernelRadius() const { return 0; }
  virtual void ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                            const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                            const TPixelCombineEvent& combine) = 0;

  bool HasSampleBounds() const override { return access_mode_ != pamWrap; }
  TFloatRect SampleBounds() const override;
  void BeginSampling() override;
  // Forwards to the bitmap's change notification.
  void Changed() override;
  void Assign(const TPersistent* source) override;

  TPixelAccessMode PixelAccessMode() const { return access_mode_; }
  void SetPixelAccessMode(TPixelAccessMode mode);

 protected:
  TCustomBitmap32* bitmap_ = nullptr;
  TRect clip_;

 private:
  TPixelAccessMode access_mode_ = pamSafe;
};

class TNearestResampler : public TCustomResampler {
 public:
  const TClass& ClassType() const override;
  float KernelRadius() const override { return 1; }
  void BeginSampling() override;
  TColor32 SampleAtInt(int x, int y) override;
  TColor32 SampleAtFixed(TFixed x, TFixed y) override;
  TColor32 SampleAtFloat(float x, float y) override;
  void ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                    const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                    const TPixelCombineEvent& combine) override;

 private:
  TColor32 (TNearestResampler::*getter_)(int, int) const = &TNearestResampler::GetChecked;
  TColor32 GetUnchecked(int x, int y) const { return bitmap_->PixelAt(x, y); }
  TColor32 GetChecked(int x, int y) const { return bitmap_->PixelAtSafe(x, y); }
  TColor32 GetWrapped(int x, int y) const { return bitmap_->PixelAtWrapped(x, y); }
  TColor32 GetTransparentEdge(int x, int y) const;
};

class TLinearResampler : public TCustomResampler {
 public:
  const TClass& ClassType() const override;
  float KernelRadius() const override { return 1; }
  void BeginSampling() override;
  TColor32 SampleAtFixed(TFixed x, TFixed y) override;
  TColor32 SampleAtFloat(float x, float y) override;
  void ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                    const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                    const TPixelCombineEvent& combine) override;

 protected:
  TLinearKernel kernel_;

 private:
  TColor32 (TLinearResampler::*getter_)(TFixed, TFixed) const = &TLinearResampler::GetChecked;
  TColor32 GetUnchecked(TFixed x, TFixed y) const { return bitmap_->PixelAtFloat(x, y); }
  TColor32 GetChecked(TFixed x, TFixed y) const { return bitmap_->PixelAtFloatSafe(x, y); }
  TColor32 GetWrapped(TFixed x, TFixed y) const { return bitmap_->PixelAtFloatWrapped(x, y); }
  TColor32 GetTransparentEdge(TFixed x, TFixed y) const;
};

class TDraftResampler : public TLinearResampler {
 public:
  const TClass& ClassType() const override;
  void ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                    const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                    const TPixelCombineEvent& combine) override;
};

enum TKernelMode { kmDynamic = 0, kmTableNearest = 1, kmTableLinear = 2 };

class TKernelResampler : public TCustomResampler {
 public:
  TKernelResampler();
  const TClass& ClassType() const override;
  float KernelRadius() const override { return kernel_->SupportWidth(); }
  void BeginSampling() override;
  void EndSampling() override;
  TColor32 SampleAtFloat(float x, float y) override;
  void ResampleRect(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                    const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                    const TPixelCombineEvent& combine) override;

  TCustomKernel& Kernel() { return *kernel_; }
  // Takes ownership; null and the current kernel are ignored.
  void SetKernel(TCustomKernel* kernel);
  std::string KernelClassName() const { return kernel_->ClassName(); }
  void SetKernelClassName(const std::string& name);
  TKernelMode KernelMode() const { return kernel_mode_; }
  void SetKernelMode(TKernelMode mode);
  int TableSize() const { return table_size_; }
  // Below 2 becomes 2.
  void SetTableSize(int size);

 private:
  void BuildWeightTable();
  // The weights of the taps -r..r for the fraction f, by the kernel mode.
  void Weights(float f, int r, int* w) const;

  std::unique_ptr<TCustomKernel> kernel_;
  TKernelMode kernel_mode_ = kmDynamic;
  int table_size_ = 32;
  TIntegerMap weight_table_;
  TColor32 outer_color_ = 0;
};

// One tap of a cluster: a source index and its weight in 1/256.
struct TPointRec {
  int Pos;
  int Weight;
};
using TCluster = std::vector<TPointRec>;
using TMappingTable = std::vector<TCluster>;

// The clusters of one axis: source [src_lo, src_hi), destination [dst_lo, dst_hi), clipped
// destination [clip_lo, clip_hi). Each cluster's weights sum to 256.
TMappingTable BuildClusterTable(int src_lo, int src_hi, int dst_lo, int dst_hi, int clip_lo,
                                int clip_hi, const TCustomKernel& kernel);

// Whether the edges of source and destination map onto each other (true) or their centres.
inline constexpr bool EdgeToEdgeMapping = true;

// Draws src_rect of src into dst_rect of dst, clipped to dst_clip.
void TransferStretched(TCustomBitmap32* dst, TRect dst_rect, TRect dst_clip,
                       const TCustomBitmap32* src, TRect src_rect, TCustomResampler& resampler,
                       TDrawMode draw_mode, const TPixelCombineEvent& combine);
// A same-size transfer of src_rect to (dst_x, dst_y).
void TransferBlock(TCustomBitmap32& dst, int dst_x, int dst_y, const TRect& dst_clip,
                   const TCustomBitmap32& src, const TRect& src_rect, TDrawMode draw_mode,
                   const TPixelCombineEvent& combine);
void ResampleWithKernel(TCustomBitmap32& dst, const TRect& dst_rect, const TRect& dst_clip,
                        const TCustomBitmap32& src, const TRect& src_rect,
                        const TCustomKernel& kernel, TDrawMode draw_mode,
                        const TPixelCombineEvent& combine);

// Bound routines (registry "RB32_Resamplers bindings").
using AverageBlockRoutine = TColor32(int width, int height, const TColor32* first, int stride);
using InterpolateQuadRoutine = TColor32(uint32_t wx, uint32_t wy, const TColor32* upper,
                                        const TColor32* lower);
extern AverageBlockRoutine* AverageBlock;
extern InterpolateQuadRoutine* InterpolateQuad;

void RegisterResamplerClass(const TClass& c);
void RegisterKernelClass(const TClass& c);
const TClassList& ResamplerList();
const TClassList& KernelList();

void InitResamplersUnit();
void FinalizeResamplersUnit();

}  // namespace vt::VT_RASTER_NS
