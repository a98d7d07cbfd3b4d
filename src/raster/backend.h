// The pixel stores behind a bitmap: plain memory, and a drawing-layer surface that also offers
// a canvas, a font and text. A backend is reference-counted; the bitmap holds one reference.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/surface.h"
#include "raster/low_level.h"
#include "raster/ns.h"
#include "raster/persistent.h"

namespace vt::VT_RASTER_NS {

class TCustomBitmap32;

class TCustomBackend : public TThreadPersistent {
 public:
  TCustomBackend();
  const TClass& ClassType() const override;

  TColor32* PixelBits = nullptr;
  TCustomBitmap32* Owner = nullptr;
  TNotifyEvent OnChanging;

  virtual void Changing();
  // Releases the surface and, when both sizes are positive, allocates one of the new size;
  // width and height take the new sizes; Changed in every case.
  virtual void ApplyNewSize(int& width, int& height, int new_width, int new_height, bool clear);
  virtual bool Empty() const { return PixelBits == nullptr; }
  // Drops the surface, as a size of 0 by 0.
  void FillAll();
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Another backend: the same size and a copy of its pixels.
  void Assign(const TPersistent* source) override;

 protected:
  virtual void AllocateSurface(int width, int height, bool clear) = 0;
  virtual void ReleaseSurface() = 0;

 private:
  int width_ = 0;
  int height_ = 0;
};

// A heap block; cleared to opaque black when asked.
class TMemoryBackend : public TCustomBackend {
 public:
  const TClass& ClassType() const override;

 protected:
  void AllocateSurface(int width, int height, bool clear) override;
  void ReleaseSurface() override;

 private:
  std::vector<TColor32> pixels_;
};

// A drawing-layer surface, always zeroed when allocated, with a canvas made on first use.
class TGDIBackend : public TCustomBackend {
 public:
  const TClass& ClassType() const override;
  gdi::Surface& Surface() { return surface_; }
  gdi::Canvas& Canvas();
  bool CanvasAllocated() const { return canvas_ != nullptr; }
  void DeleteCanvas() { canvas_.reset(); }
  gdi::Font& Font() { return font_; }
  void SetFont(const gdi::Font& font);

  TNotifyEvent OnCanvasChange;
  TNotifyEvent OnFontChange;

 protected:
  void AllocateSurface(int width, int height, bool clear) override;
  void ReleaseSurface() override;

 private:
  gdi::Surface surface_;
  std::unique_ptr<gdi::Canvas> canvas_;
  gdi::Font font_;
};

}  // namespace vt::VT_RASTER_NS
