/*
 * Gives a bitmap its pixel memory, as a heap block or a drawing surface, and keeps PixelBits
 * pointing at it. A resize goes through ApplyNewSize: Changing, release, allocation by the
 * subclass, then Changed. Listeners can thus let go of the old pixels before they are freed and
 * pick up the new pointer afterwards.
 */
#include "raster/backend.h"

#include <new>

#include "raster/error.h"

namespace vt::VT_RASTER_NS {

TCustomBackend::TCustomBackend() {
  RefCounted = true;
}

namespace {
const TClass kCustomBackendClass{"TCustomBackend", nullptr, {}, nullptr};
}  // namespace

const TClass& TCustomBackend::ClassType() const {
  return kCustomBackendClass;
}

void TCustomBackend::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCustomBackend::ApplyNewSize(int& width, int& height, int new_width, int new_height,
                                  bool clear) {
  Changing();
  ReleaseSurface();
  // The sizes stay zero while there is no surface. If AllocateSurface throws, the backend is left
  // empty with PixelBits null, and Changed is not called.
  width = height = width_ = height_ = 0;
  if (new_width > 0 && new_height > 0) AllocateSurface(new_width, new_height, clear);
  width = width_ = new_width;
  height = height_ = new_height;
  Changed();
}

void TCustomBackend::FillAll() {
  int w = 0, h = 0;
  ApplyNewSize(w, h, 0, 0, false);
}

void TCustomBackend::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCustomBackend*>(source);
  if (!other) return TThreadPersistent::Assign(source);
  int w = 0, h = 0;
  // Changed fires in here, before the pixels are copied, so a listener sees the new size with the
  // old content gone.
  ApplyNewSize(w, h, other->width_, other->height_, false);
  if (PixelBits && other->PixelBits) MoveColors(other->PixelBits, PixelBits, w * h);
}

const TClass& TMemoryBackend::ClassType() const {
  static const TClass c{"TMemoryBackend", &kCustomBackendClass, {}, []() -> TPersistent* {
                          return new TMemoryBackend;
                        }};
  return c;
}

void TMemoryBackend::AllocateSurface(int width, int height, bool clear) {
  pixels_.assign(static_cast<size_t>(width) * height, clear ? 0xFF000000u : 0u);
  PixelBits = pixels_.data();
}

void TMemoryBackend::ReleaseSurface() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<TColor32>().swap(pixels_);
  PixelBits = nullptr;
}

const TClass& TGDIBackend::ClassType() const {
  static const TClass c{
      "TGDIBackend", &kCustomBackendClass, {}, []() -> TPersistent* { return new TGDIBackend; }};
  return c;
}

gdi::Canvas& TGDIBackend::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<gdi::Canvas>(surface_);
    // Set before the callback is connected, so that preparing the canvas does not reach
    // OnCanvasChange.
    canvas_->font() = font_;
    canvas_->SetOnChange([this] {
      if (OnCanvasChange) OnCanvasChange(this);
    });
  }
  return *canvas_;
}

void TGDIBackend::SetFont(const gdi::Font& font) {
  font_ = font;
  if (canvas_) canvas_->font() = font_;
  if (OnFontChange) OnFontChange(this);
}

void TGDIBackend::AllocateSurface(int width, int height, bool) {
  try {
    surface_.Resize(width, height);
  } catch (const std::bad_alloc&) {
    surface_ = gdi::Surface();
    throw Error("Can't allocate the DIB handle");
  }
  PixelBits = surface_.Data();
}

void TGDIBackend::ReleaseSurface() {
  surface_ = gdi::Surface();
  PixelBits = nullptr;
}

}  // namespace vt::VT_RASTER_NS
