// The 32-bit ARGB bitmap. TCustomBitmap32 keeps its pixels in memory; TBitmap32 keeps them on
// a drawing-layer surface, so that it also has a canvas, a font and text, and copies to and
// from other surfaces. Pixels are $AARRGGBB, stored as written (never premultiplied here),
// top row first, no padding.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/text.h"
#include "platform/gdi/canvas.h"
#include "raster/backend.h"
#include "raster/blend.h"
#include "raster/geometry.h"
#include "raster/low_level.h"
#include "raster/ns.h"
#include "raster/persistent.h"

namespace vt::classlib {
class TBitmap;
class TGraphic;
class TPicture;
}  // namespace vt::classlib

namespace vt::VT_RASTER_NS {

class TCustomResampler;

enum TDrawMode { dmOpaque = 0, dmBlend = 1, dmCustom = 2, dmTransparent = 3 };

inline constexpr uint32_t AREAINFO_RECT = 0x80000000u;

using TPixelCombineEvent = std::function<void(TColor32 f, TColor32& b, uint32_t master_alpha)>;
class TCustomBitmap32;
using TAreaChangedEvent =
    std::function<void(TCustomBitmap32* sender, const TRect& area, uint32_t info)>;

// A COLORREF (0x00BBGGRR; negative: a system colour) as an opaque TColor32.
TColor32 ToColor32(int32_t windows_color);

// Entry i = round(255 * (i / 255)^gamma); built for 0.7 at start-up.
extern uint8_t GammaTable[256];
void BuildGammaTable(double gamma);

class TCustomBitmap32 : public TCustomMap {
 public:
  TCustomBitmap32();
  ~TCustomBitmap32() override;
  const TClass& ClassType() const override;
  static const TClass& StaticClass();

  // Pixels.
  TColor32* Bits() { return bits_; }
  const TColor32* Bits() const { return bits_; }
  TColor32* PixelAddress(int x, int y) { return bits_ + static_cast<size_t>(y) * width_ + x; }
  TColor32* RowStart(int y) { return bits_ + static_cast<size_t>(y) * width_; }
  TColor32 PixelAt(int x, int y) const { return bits_[static_cast<size_t>(y) * width_ + x]; }
  void SetPixel(int x, int y, TColor32 c) { *PixelAddress(x, y) = c; }
  TColor32 PixelAtSafe(int x, int y) const;
  TColor32 PixelAtWrapped(int x, int y) const;
  // 24.8 coordinates, interpolated between the four neighbours.
  TColor32 PixelAtFixed(int x, int y) const;
  TColor32 PixelAtFixedSafe(int x, int y) const;
  // 16.16 coordinates.
  TColor32 PixelAtFloat(TFixed x, TFixed y) const;
  TColor32 PixelAtFloatSafe(TFixed x, TFixed y) const;
  TColor32 PixelAtFloatWrapped(TFixed x, TFixed y) const;

  bool Empty() const override;
  TRect WholeRect() const { return {0, 0, width_, height_}; }
  const TRect& ClipArea() const { return clip_; }
  bool IsClipped() const { return clipped_; }
  void StoreClipArea(const TRect& r);
  void ResetClipArea() { StoreClipArea(WholeRect()); }

  void FillAll(TColor32 color = 0xFF000000u);
  void MakeOpaque(uint8_t alpha = 255);
  void FillArea(int x1, int y1, int x2, int y2, TColor32 color);
  // Draws the whole bitmap stretched into `dst_rect` of `dest`.
  void StretchInto(TCustomBitmap32& dest, const TRect& dst_rect);

  TDrawMode DrawMode() const { return draw_mode_; }
  void StoreDrawMode(TDrawMode mode);
  TCombineMode CombineMode() const { return combine_mode_; }
  void SetCombineMode(TCombineMode mode);
  TWrapMode WrapMode() const { return wrap_mode_; }
  void SetWrapMode(TWrapMode mode);
  uint32_t MasterAlpha() const { return master_alpha_; }
  void SetMasterAlpha(uint32_t alpha);
  TColor32 OuterColor() const { return outer_color_; }
  void SetOuterColor(TColor32 color);
  BlendMemRoutine* BlendRoutine() const { return *BlendMemByMode[combine_mode_]; }

  TCustomResampler& Resampler() { return *resampler_; }
  // Takes ownership; null is ignored.
  void SetResampler(TCustomResampler* resampler);
  std::string ResamplerClassName() const;
  void SetResamplerClassName(const std::string& name);

  // Change reports.
  void Changed() override;
  virtual void ReportAreaChange(const TRect& area, uint32_t info);
  void BeginMeasure(TAreaChangedEvent callback);
  void EndMeasure();
  bool Measuring() const { return measuring_; }

  // Backends.
  TCustomBackend& Backend() { return *backend_; }
  void AttachBackend(TCustomBackend* backend);
  // The backend with its count raised; the caller releases it.
  TCustomBackend* DetachBackendRef();

  // Copies: another bitmap (pixels and settings), or nothing (0 by 0).
  void Assign(const TPersistent* source) override;
  bool Equal(const TCustomBitmap32& other) const;

  // The class library's pictures (picture_exchange.cpp). A graphic is drawn in at its own
  // size: a class-library bitmap keeps its pixels, alpha included; any other graphic is drawn
  // over white and made opaque. An empty picture empties the bitmap.
  void Assign(const classlib::TGraphic& graphic);
  void Assign(const classlib::TPicture& picture);
  // The clipboard's picture (PNG, else BMP); raises Error when it offers none.
  void AssignFromClipboard();
  // The pixels as a 32-bit class-library bitmap of the same size (a TBitmap32 gives its font
  // too), as a picture's graphic, or on the clipboard as a PNG with alpha.
  void AssignTo(classlib::TBitmap& dest) const;
  void AssignTo(classlib::TPicture& dest) const;
  void CopyToClipboard() const;

  // A Windows bitmap with a 54-byte header and 32-bit rows; bottom-up or top-down.
  void SaveToStream(base::Stream& stream, bool bottom_up = false) const;
  // A 32-bit Windows bitmap is read here; any other goes back to where it started and is read
  // by the class library's bitmap. Raises Error (or the class library's error), leaving the
  // bitmap as it was, for what neither reads.
  void LoadFromStream(base::Stream& stream);
  void SaveToFile(const base::String& name, bool bottom_up = false) const;
  // A file starting with "BM" as LoadFromStream; any other through the picture loader, which
  // knows every registered format (PNG, JPEG).
  void LoadFromFile(const base::String& name);
  // The form-stream "Data" property: width, height, pixels.
  void WritePixelData(base::Stream& stream) const;
  void ReadPixelData(base::Stream& stream);

  TPixelCombineEvent OnPixelCombine;
  TAreaChangedEvent OnAreaChanged;

 protected:
  void ApplyNewSize(int& width, int& height, int new_width, int new_height) override;
  virtual TCustomBackend* CreateDefaultBackend();
  virtual void AfterBackendSwap();
  virtual void BeforeBackendSwap() {}
  virtual void CopySettingsTo(TCustomBitmap32& dest) const;
  void DropBackend();
  // Sets the size and copies pixels that are already checked.
  void TakePixels(int width, int height, const std::vector<TColor32>& pixels);

 private:
  void CopyPixelsTo(TCustomBitmap32& dest) const;
  void LoadOtherBitmap(base::Stream& stream);
  void RebuildWrapRoutines();
  TColor32 Interpolate(const TColor32* p, int stride, int fx, int fy) const;
  void InitBitmap();

  TCustomBackend* backend_ = nullptr;
  TColor32* bits_ = nullptr;
  TRect clip_;
  bool clipped_ = false;
  TDrawMode draw_mode_ = dmOpaque;
  TCombineMode combine_mode_ = cmBlend;
  TWrapMode wrap_mode_ = wmClamp;
  uint32_t master_alpha_ = 255;
  TColor32 outer_color_ = 0;
  TAreaChangedEvent saved_area_changed_;
  bool measuring_ = false;
  TCustomResampler* resampler_ = nullptr;
  WrapRoutine wrap_x_ = ClampInt;
  WrapRoutine wrap_y_ = ClampInt;

  friend class TBitmap32;
};

class TBitmap32 : public TCustomBitmap32 {
 public:
  TBitmap32();
  const TClass& ClassType() const override;
  static const TClass& StaticClass();

  gdi::Canvas& CanvasOnDemand();
  gdi::Surface& Surface();
  const gdi::Font& Font();
  void SetFont(const gdi::Font& font);

  // StretchBlt of src_rect of `source` into dst_rect, then a change report.
  void CopyFromDevice(const TRect& dst_rect, const TRect& src_rect, const gdi::Surface& source);
  // The whole bitmap at (x, y) of the canvas; and src_rect stretched into dst_rect.
  void PaintToDevice(gdi::Canvas& canvas, int x, int y);
  void PaintToDevice(gdi::Canvas& canvas, const TRect& dst_rect, const TRect& src_rect);

  // The bitmap's rectangles at the same places on the canvas; with none, the canvas's clip box.
  void PaintRects(gdi::Canvas& canvas, const std::vector<TRect>& rects);

  // Text in the bitmap's font, on a transparent background: at (x, y), clipped to the clip
  // rectangle when one is set; at (x, y) clipped to `clip`; or laid out in `rect` by DrawText
  // flags. Each reports the area it may have changed.
  void Textout(int x, int y, base::StringView text);
  void Textout(int x, int y, const TRect& clip, base::StringView text);
  void Textout(const TRect& rect, unsigned flags, base::StringView text);
  gdi::Size TextExtent(base::StringView text);

  TNotifyEvent OnHandleChanged;

 protected:
  TCustomBackend* CreateDefaultBackend() override;
  void AfterBackendSwap() override;
  void BeforeBackendSwap() override;
  void CopySettingsTo(TCustomBitmap32& dest) const override;

 private:
  TGDIBackend& GdiBackend();
  // While one lives, canvas drawing is not reported: the caller reports its own area.
  class SelfReport {
   public:
    explicit SelfReport(TBitmap32& bitmap);
    ~SelfReport();
    SelfReport(const SelfReport&) = delete;
    SelfReport& operator=(const SelfReport&) = delete;

   private:
    TBitmap32& bitmap_;
    bool was_;
  };
  bool reporting_itself_ = false;
  // Runs `draw` on the canvas with a clear brush and the clip, unless measuring.
  void DrawWithText(const TRect* clip, const std::function<void(gdi::Canvas&)>& draw);
};

void InitBitmapUnit();

}  // namespace vt::VT_RASTER_NS
