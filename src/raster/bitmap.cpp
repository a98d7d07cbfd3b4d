/*
 * Holds 32-bit pixels in a replaceable backend and reads, fills, stretches and draws text on them.
 * The bitmap caches the backend's pixel pointer, and the OnChanging and OnChange callbacks keep
 * that pointer, the clip area and the canvas in step when the surface is replaced. Fills and text
 * drawing change the pixels first and then report the area; while measuring they skip the drawing
 * and only report. The wrap routines depend on the clip area and the wrap mode, so both setters
 * rebuild them.
 */
#include "raster/bitmap.h"

#include <cmath>

#include "platform/gdi/system.h"
#include "raster/error.h"
#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {

uint8_t GammaTable[256];

namespace {

const TClass kCustomBitmapClass{
    "TCustomBitmap32", nullptr, {}, []() -> TPersistent* { return new TCustomBitmap32; }};
const TClass kBitmapClass{
    "TBitmap32", &kCustomBitmapClass, {}, []() -> TPersistent* { return new TBitmap32; }};

}  // namespace

// A negative value names a system color by its low byte, which is looked up first. Red and blue
// then trade places and alpha becomes opaque: 0x00112233 gives 0xFF332211.
TColor32 ToColor32(int32_t windows_color) {
  uint32_t c = static_cast<uint32_t>(windows_color);
  if (windows_color < 0) c = gdi::GetSysColor(static_cast<int>(c & 0xFF));
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void BuildGammaTable(double gamma) {
  for (int i = 0; i < 256; ++i) {
    // The ends stay fixed at 0 and 255 for a positive gamma; with 0.7, entry 128 becomes 157.
    GammaTable[i] = static_cast<uint8_t>(std::lround(255 * std::pow(i / 255.0, gamma)));
  }
}

TCustomBitmap32::TCustomBitmap32() {
  // A virtual call in a base constructor stays in this class, so even a TBitmap32 starts with a
  // memory backend here.
  AttachBackend(CreateDefaultBackend());
  InitBitmap();
}

void TCustomBitmap32::InitBitmap() {
  SetCombineMode(cmBlend);
  RebuildWrapRoutines();
  (new TNearestResampler)->AttachTo(*this);
}

TCustomBitmap32::~TCustomBitmap32() {
  BeginUpdate();
  Lock();
  // Cleared first so that shrinking to nothing is not reported to the area callback. The backend
  // is dropped only after SetSize, which still needs it.
  OnAreaChanged = nullptr;
  SetSize(0, 0);
  delete resampler_;
  DropBackend();
  Unlock();
}

const TClass& TCustomBitmap32::ClassType() const {
  return kCustomBitmapClass;
}
const TClass& TCustomBitmap32::StaticClass() {
  return kCustomBitmapClass;
}

TCustomBackend* TCustomBitmap32::CreateDefaultBackend() {
  return new TMemoryBackend;
}

bool TCustomBitmap32::Empty() const {
  return width_ == 0 || height_ == 0 || backend_->Empty();
}

void TCustomBitmap32::ApplyNewSize(int& width, int& height, int new_width, int new_height) {
  backend_->ApplyNewSize(width, height, new_width, new_height, true);
}

// Runs from the backend's OnChange. The old pixel pointer is dead after a reallocation, and the
// old clip area may exceed the new size.
void TCustomBitmap32::AfterBackendSwap() {
  bits_ = backend_->PixelBits;
  ResetClipArea();
}

void TCustomBitmap32::AttachBackend(TCustomBackend* backend) {
  if (!backend || backend == backend_) return;
  BeginUpdate();
  backend->Owner = this;
  backend->AddRef();
  if (backend_) {
    // The new backend takes over size and pixels before its callbacks are connected, so its own
    // Changed cannot reach this bitmap while backend_ is still the old one. The explicit Changed
    // below then refreshes the cached pointer.
    backend->Assign(backend_);
    DropBackend();
  }
  backend_ = backend;
  backend_->OnChange = [this](TPersistent*) { AfterBackendSwap(); };
  backend_->OnChanging = [this](TPersistent*) { BeforeBackendSwap(); };
  EndUpdate();
  backend_->Changed();
  Changed();
}

void TCustomBitmap32::DropBackend() {
  if (!backend_) return;
  // The callbacks capture this bitmap and another holder may keep the backend alive, so they are
  // cut before the reference is released.
  backend_->Owner = nullptr;
  backend_->OnChange = nullptr;
  backend_->OnChanging = nullptr;
  backend_->Release();
  backend_ = nullptr;
}

// Despite the name the backend stays attached: the caller gets an extra reference and must release
// it.
TCustomBackend* TCustomBitmap32::DetachBackendRef() {
  backend_->AddRef();
  return backend_;
}

void TCustomBitmap32::RebuildWrapRoutines() {
  // An empty clip has no last pixel (right - 1 falls below left), so no range is handed to
  // WrapRoutineForRange.
  if (clip_.IsEmpty()) {
    wrap_x_ = wrap_y_ = ClampInt;
    return;
  }
  wrap_x_ = WrapRoutineForRange(wrap_mode_, clip_.left, clip_.right - 1);
  wrap_y_ = WrapRoutineForRange(wrap_mode_, clip_.top, clip_.bottom - 1);
}

void TCustomBitmap32::StoreClipArea(const TRect& r) {
  IntersectRect(clip_, r, WholeRect());
  // Lets FillAll treat the bitmap as one contiguous run when nothing is cut off.
  clipped_ = !(clip_ == WholeRect());
  RebuildWrapRoutines();
}

TColor32 TCustomBitmap32::PixelAtSafe(int x, int y) const {
  return clip_.Contains({x, y}) ? PixelAt(x, y) : outer_color_;
}

TColor32 TCustomBitmap32::PixelAtWrapped(int x, int y) const {
  return PixelAt(wrap_x_(x, clip_.left, clip_.right - 1), wrap_y_(y, clip_.top, clip_.bottom - 1));
}

// Bilinear mix of p[0], p[1] and the two pixels a stride below, by 8-bit fractions.
TColor32 TCustomBitmap32::Interpolate(const TColor32* p, int stride, int fx, int fy) const {
  // The weight belongs to the first pixel of each pair: fraction 0 gives 255. All four pixels are
  // read even at fraction 0, so the caller must ensure that a right and a lower neighbour exist.
  const uint32_t wx = GammaTable[255 - fx], wy = GammaTable[255 - fy];
  return CombinePixel(CombinePixel(p[0], p[1], wx), CombinePixel(p[stride], p[stride + 1], wx), wy);
}

// Coordinates carry 8 fraction bits: x = 0x280 is pixel 2 plus 128/256. Nothing is checked here.
TColor32 TCustomBitmap32::PixelAtFixed(int x, int y) const {
  return Interpolate(bits_ + static_cast<size_t>(y >> 8) * width_ + (x >> 8), width_, x & 0xFF,
                     y & 0xFF);
}

TColor32 TCustomBitmap32::PixelAtFixedSafe(int x, int y) const {
  const int px = x >> 8, py = y >> 8;
  if (!clip_.Contains({px, py})) return outer_color_;
  // The last column and row of the clip area have no neighbour inside it to mix with, so the pixel
  // is returned as it is.
  if (px == clip_.right - 1 || py == clip_.bottom - 1) return PixelAt(px, py);
  return PixelAtFixed(x, y);
}

TColor32 TCustomBitmap32::PixelAtFloat(TFixed x, TFixed y) const {
  // Reduces 16 fraction bits to 8 with rounding, an exact half going down: 128 becomes 0 and 129
  // becomes 1. The value 1.5 (98304) becomes 384.
  const TColor32 c = PixelAtFixed((x + 127) >> 8, (y + 127) >> 8);
  FinishPixelOps();
  return c;
}

TColor32 TCustomBitmap32::PixelAtFloatSafe(TFixed x, TFixed y) const {
  return PixelAtFixedSafe((x + 127) >> 8, (y + 127) >> 8);
}

TColor32 TCustomBitmap32::PixelAtFloatWrapped(TFixed x, TFixed y) const {
  const int fx = (x >> 8) & 0xFF, fy = (y >> 8) & 0xFF;
  const int x0 = FixedToIntDown(x), y0 = FixedToIntDown(y);
  const int l = clip_.left, t = clip_.top, r = clip_.right - 1, b = clip_.bottom - 1;
  // Each neighbour is wrapped on its own, so the four pixels need not be adjacent in memory and
  // Interpolate cannot be used. With columns 0 to 9 and clamping, x0 = 9 gives xb = 9, which mixes
  // the pixel with itself.
  const int xa = wrap_x_(x0, l, r), xb = wrap_x_(x0 + 1, l, r);
  const int ya = wrap_y_(y0, t, b), yb = wrap_y_(y0 + 1, t, b);
  const TColor32 upper[2] = {PixelAt(xa, ya), PixelAt(xb, ya)};
  const TColor32 lower[2] = {PixelAt(xa, yb), PixelAt(xb, yb)};
  const uint32_t wx = GammaTable[255 - fx], wy = GammaTable[255 - fy];
  const TColor32 c =
      CombinePixel(CombinePixel(upper[0], upper[1], wx), CombinePixel(lower[0], lower[1], wx), wy);
  FinishPixelOps();
  return c;
}

void TCustomBitmap32::FillAll(TColor32 color) {
  if (Empty()) return;
  if (!measuring_) {
    if (clipped_) {
      for (int y = clip_.top; y < clip_.bottom; ++y) {
        FillColors(PixelAddress(clip_.left, y), clip_.Width(), color);
      }
    } else {
      FillColors(bits_, width_ * height_, color);
    }
  }
  Changed();
}

// Gives every pixel the alpha passed in, opaque only for 255, and keeps its color. The clip area
// is ignored.
void TCustomBitmap32::MakeOpaque(uint8_t alpha) {
  if (!measuring_) {
    const size_t n = static_cast<size_t>(width_) * height_;
    for (size_t i = 0; i < n; ++i) bits_[i] = (bits_[i] & 0x00FFFFFF) | (uint32_t{alpha} << 24);
  }
  Changed();
}

// Cut to the bitmap, so that no pixel outside it is written.
void TCustomBitmap32::FillArea(int x1, int y1, int x2, int y2, TColor32 color) {
  const TRect area{x1, y1, x2, y2};
  TRect r;
  if (!measuring_ && IntersectRect(r, area, WholeRect())) {
    for (int y = r.top; y < r.bottom; ++y) FillColors(PixelAddress(r.left, y), r.Width(), color);
  }
  // Reports the area as requested, not the part that was cut to the bitmap.
  ReportAreaChange(area, AREAINFO_RECT);
}

// Draws this whole bitmap with its own resampler and draw mode, but within the clip area of the
// destination.
void TCustomBitmap32::StretchInto(TCustomBitmap32& dest, const TRect& dst_rect) {
  TransferStretched(&dest, dst_rect, dest.ClipArea(), this, WholeRect(), *resampler_, draw_mode_,
                    OnPixelCombine);
}

void TCustomBitmap32::StoreDrawMode(TDrawMode mode) {
  if (mode == draw_mode_) return;
  draw_mode_ = mode;
  Changed();
}

void TCustomBitmap32::SetCombineMode(TCombineMode mode) {
  if (mode == combine_mode_) return;
  combine_mode_ = mode;
  Changed();
}

void TCustomBitmap32::SetWrapMode(TWrapMode mode) {
  if (mode == wrap_mode_) return;
  wrap_mode_ = mode;
  RebuildWrapRoutines();
  Changed();
}

void TCustomBitmap32::SetMasterAlpha(uint32_t alpha) {
  if (alpha == master_alpha_) return;
  master_alpha_ = alpha;
  Changed();
}

void TCustomBitmap32::SetOuterColor(TColor32 color) {
  if (color == outer_color_) return;
  outer_color_ = color;
  Changed();
}

// The bitmap owns its resampler and deletes the previous one. Null is refused because other
// methods use resampler_ without a check.
void TCustomBitmap32::SetResampler(TCustomResampler* resampler) {
  if (!resampler || resampler == resampler_) return;
  delete resampler_;
  resampler_ = resampler;
  Changed();
}

std::string TCustomBitmap32::ResamplerClassName() const {
  return resampler_->ClassName();
}

void TCustomBitmap32::SetResamplerClassName(const std::string& name) {
  if (name.empty() || name == ResamplerClassName()) return;
  // An unknown name leaves the current resampler in place. The cast relies on the list holding
  // resampler classes only.
  if (const TClass* c = ResamplerList().FindClassByName(name)) {
    static_cast<TCustomResampler*>(c->create())->AttachTo(*this);
  }
}

void TCustomBitmap32::Changed() {
  // Measuring reports areas even inside an update, but withholds the ordinary change notice, since
  // no pixel has changed.
  if ((UpdateCount() == 0 || measuring_) && OnAreaChanged) {
    OnAreaChanged(this, WholeRect(), AREAINFO_RECT);
  }
  if (!measuring_) TCustomMap::Changed();
}

void TCustomBitmap32::ReportAreaChange(const TRect& area, uint32_t info) {
  if ((UpdateCount() == 0 || measuring_) && OnAreaChanged) OnAreaChanged(this, area, info);
  if (!measuring_) TCustomMap::Changed();
}

// Must be paired with EndMeasure and not nested: a second call would overwrite the saved handler
// with the first callback.
void TCustomBitmap32::BeginMeasure(TAreaChangedEvent callback) {
  measuring_ = true;
  saved_area_changed_ = std::move(OnAreaChanged);
  OnAreaChanged = std::move(callback);
}

void TCustomBitmap32::EndMeasure() {
  measuring_ = false;
  OnAreaChanged = std::move(saved_area_changed_);
}

void TCustomBitmap32::Assign(const TPersistent* source) {
  BeginUpdate();
  // A destructor ends the update and reports the change on every way out, also when copying
  // throws.
  struct End {
    TCustomBitmap32* self;
    ~End() {
      self->EndUpdate();
      self->Changed();
    }
  } end{this};
  if (!source) {
    SetSize(0, 0);
  } else if (const auto* other = dynamic_cast<const TCustomBitmap32*>(source)) {
    other->CopyPixelsTo(*this);
    other->CopySettingsTo(*this);
  } else {
    TCustomMap::Assign(source);
  }
}

void TCustomBitmap32::CopyPixelsTo(TCustomBitmap32& dest) const {
  dest.SetSize(width_, height_);
  MoveColors(bits_, dest.bits_, width_ * height_);
}

void TCustomBitmap32::CopySettingsTo(TCustomBitmap32& dest) const {
  dest.StoreDrawMode(draw_mode_);
  dest.SetCombineMode(combine_mode_);
  dest.SetWrapMode(wrap_mode_);
  dest.SetMasterAlpha(master_alpha_);
  dest.SetOuterColor(outer_color_);
  // The class comes first, so that the settings assigned next meet a resampler of the same kind.
  dest.SetResamplerClassName(ResamplerClassName());
  dest.Resampler().Assign(resampler_);
}

// The vector must hold at least width * height pixels; its size is not checked.
void TCustomBitmap32::TakePixels(int width, int height, const std::vector<TColor32>& pixels) {
  SetSize(width, height);
  MoveColors(pixels.data(), bits_, width * height);
}

TBitmap32::TBitmap32() {
  // Replaces the memory backend attached by the base constructor, since GdiBackend casts without a
  // check and needs this type.
  AttachBackend(new TGDIBackend);
}

const TClass& TBitmap32::ClassType() const {
  return kBitmapClass;
}
const TClass& TBitmap32::StaticClass() {
  return kBitmapClass;
}

TCustomBackend* TBitmap32::CreateDefaultBackend() {
  return new TGDIBackend;
}

TGDIBackend& TBitmap32::GdiBackend() {
  return static_cast<TGDIBackend&>(Backend());
}

void TBitmap32::AfterBackendSwap() {
  TCustomBitmap32::AfterBackendSwap();
  // Drawing on the canvas is a change of the bitmap, except where the bitmap reports the
  // change itself (text, copies from a device).
  if (auto* gdi_backend = dynamic_cast<TGDIBackend*>(&Backend())) {
    gdi_backend->OnCanvasChange = [this](TPersistent*) {
      if (!reporting_itself_) Changed();
    };
  }
  // Fires after each surface replacement, including a plain resize.
  if (OnHandleChanged) OnHandleChanged(this);
}

// Remembers the former value, so that when scopes nest, the end of the inner one does not switch
// canvas reports back on for the outer.
TBitmap32::SelfReport::SelfReport(TBitmap32& bitmap)
    : bitmap_(bitmap), was_(bitmap.reporting_itself_) {
  bitmap_.reporting_itself_ = true;
}
TBitmap32::SelfReport::~SelfReport() {
  bitmap_.reporting_itself_ = was_;
}

void TBitmap32::BeforeBackendSwap() {
  // The canvas draws on the surface about to be released, so it goes first. The next use makes a
  // new one with the backend's stored font.
  if (auto* gdi_backend = dynamic_cast<TGDIBackend*>(&Backend())) gdi_backend->DeleteCanvas();
}

void TBitmap32::CopySettingsTo(TCustomBitmap32& dest) const {
  TCustomBitmap32::CopySettingsTo(dest);
  if (auto* other = dynamic_cast<TBitmap32*>(&dest)) {
    other->SetFont(const_cast<TBitmap32*>(this)->GdiBackend().Font());
  }
}

gdi::Canvas& TBitmap32::CanvasOnDemand() {
  return GdiBackend().Canvas();
}

gdi::Surface& TBitmap32::Surface() {
  return GdiBackend().Surface();
}

const gdi::Font& TBitmap32::Font() {
  return GdiBackend().Font();
}

void TBitmap32::SetFont(const gdi::Font& font) {
  GdiBackend().SetFont(font);
}

void TBitmap32::CopyFromDevice(const TRect& dst_rect, const TRect& src_rect,
                               const gdi::Surface& source) {
  if (Empty()) return;
  if (!Measuring()) {
    // Without this the canvas callback would report the whole bitmap as changed, on top of the
    // rectangle reported below.
    const SelfReport quiet(*this);
    CanvasOnDemand().StretchBlt(dst_rect, source, src_rect);
  }
  ReportAreaChange(dst_rect, AREAINFO_RECT);
}

void TBitmap32::PaintToDevice(gdi::Canvas& canvas, int x, int y) {
  if (!Empty()) canvas.BitBlt(x, y, Width(), Height(), Surface(), 0, 0);
}

void TBitmap32::PaintToDevice(gdi::Canvas& canvas, const TRect& dst_rect, const TRect& src_rect) {
  if (!Empty()) canvas.StretchBlt(dst_rect, Surface(), src_rect);
}

// Bitmap and canvas share coordinates here: each rectangle is copied to the same position. An
// empty list means the canvas's whole clip box.
void TBitmap32::PaintRects(gdi::Canvas& canvas, const std::vector<TRect>& rects) {
  if (Empty()) return;
  if (rects.empty()) {
    const TRect r = canvas.ClipBox();
    canvas.BitBlt(r.left, r.top, r.Width(), r.Height(), Surface(), r.left, r.top);
  }
  for (const TRect& r : rects) {
    canvas.BitBlt(r.left, r.top, r.Width(), r.Height(), Surface(), r.left, r.top);
  }
}

void TBitmap32::DrawWithText(const TRect* clip, const std::function<void(gdi::Canvas&)>& draw) {
  if (Measuring()) return;
  const SelfReport quiet(*this);
  gdi::Canvas& canvas = CanvasOnDemand();
  canvas.SaveDC();
  // A clear brush keeps the text background from being filled. The clip cut below is for this
  // drawing only; RestoreDC(-1) returns to the state just saved.
  canvas.brush().style = gdi::BrushStyle::kClear;
  if (clip) canvas.IntersectClipRect(*clip);
  draw(canvas);
  canvas.RestoreDC(-1);
}

void TBitmap32::Textout(int x, int y, base::StringView text) {
  const gdi::Size size = TextExtent(text);
  DrawWithText(IsClipped() ? &ClipArea() : nullptr, [&](gdi::Canvas& c) { c.TextOut(x, y, text); });
  // One pixel is added on the right and at the bottom: text of 40 by 12 at 10, 5 reports 10, 5,
  // 51, 18. The area is reported while measuring too, although nothing is drawn then.
  ReportAreaChange({x, y, x + size.cx + 1, y + size.cy + 1}, AREAINFO_RECT);
}

void TBitmap32::Textout(int x, int y, const TRect& clip, base::StringView text) {
  DrawWithText(&clip, [&](gdi::Canvas& c) { c.TextOut(x, y, text); });
  ReportAreaChange(clip, AREAINFO_RECT);
}

void TBitmap32::Textout(const TRect& rect, unsigned flags, base::StringView text) {
  DrawWithText(nullptr, [&](gdi::Canvas& c) {
    // DrawText gets a copy because it takes a modifiable rectangle, while the caller's must stay
    // as it is for the report.
    TRect r = rect;
    c.DrawText(text, r, flags);
  });
  ReportAreaChange(rect, AREAINFO_RECT);
}

gdi::Size TBitmap32::TextExtent(base::StringView text) {
  return CanvasOnDemand().TextExtent(text);
}

// Must run before interpolated reads: until then the table holds zeros, and every weight would be
// 0.
void InitBitmapUnit() {
  BuildGammaTable(0.7);
}

}  // namespace vt::VT_RASTER_NS
