// A device context on a surface: pen, brush and font; lines, rectangles, fills, frames and
// pixels as GDI draws them; blits; text; a clip region and a viewport origin, saved and
// restored as a stack (SaveDC / RestoreDC).
//
// Coordinates given to drawing calls are logical: the viewport origin is added to reach
// surface pixels. The clip region is kept in surface pixels, as Windows keeps it.
// Pen and brush drawing writes opaque pixels. Colours may also be system colour references
// (0xFF0000nn), resolved as the class library's canvas resolves them. Text writes only the colour
// bytes (B, G, R) of the pixels it touches and never their alpha: the skin code finds the pixels
// text changed by comparing colours and sets their alpha itself.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/color.h"
#include "platform/gdi/font.h"
#include "platform/gdi/geometry.h"
#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/text_engine.h"
#include "platform/gdi/text_layout.h"

namespace vt::gdi {

enum class PenStyle { kSolid, kClear };
enum class BrushStyle { kSolid, kClear };

struct Pen {
  ColorRef color = 0;
  int width = 1;
  PenStyle style = PenStyle::kSolid;
};

struct Brush {
  ColorRef color = 0xFFFFFF;
  BrushStyle style = BrushStyle::kSolid;  // clear: no fill, and text without a background
};

// Region kinds that clipping calls return, with their Windows values.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

class Canvas {
 public:
  explicit Canvas(Surface& surface);

  Surface& Target() { return surface_; }
  // Called after every drawing call that may have changed pixels (lines, fills, frames,
  // pixels, blits, text); none is set at first.
  void SetOnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }
  Pen& pen() { return state_.pen; }
  Brush& brush() { return state_.brush; }
  Font& font() { return state_.font; }
  // The engine for text; the default engine (text_engine.h) unless one is set here.
  void SetTextEngine(std::shared_ptr<TextEngine> engine) { engine_ = std::move(engine); }
  TextEngine& text_engine();

  // Viewport origin: SetViewportOrgEx / OffsetViewportOrgEx, returning the previous origin.
  Point SetViewportOrg(int x, int y);
  Point OffsetViewportOrg(int dx, int dy);
  Point ViewportOrg() const { return state_.origin; }

  // Clipping (IntersectClipRect, ExcludeClipRect, SelectClipRgn), returning the region kind.
  // Rectangles are logical; a selected region is in surface pixels; no region lifts clipping.
  int IntersectClipRect(const Rect& r);
  int ExcludeClipRect(const Rect& r);
  int SelectClipRegion(const Region* region);
  // GetClipBox: the bounding box of what can be drawn, in logical coordinates.
  Rect ClipBox() const;
  bool PtVisible(Point p) const;

  // SaveDC returns the new depth (1 for the first save). RestoreDC(n) goes back to the state
  // saved by save number n, or, for n < 0, by the save -n steps back; false for a depth that
  // does not exist.
  int SaveDC();
  bool RestoreDC(int level);

  // Lines with the pen from the current position; the end point itself is not drawn.
  void MoveTo(int x, int y) { state_.pen_pos = {x, y}; }
  void LineTo(int x, int y);
  Point PenPos() const { return state_.pen_pos; }
  // Rectangle: a pen outline inside r and a brush interior; without a pen the fill covers
  // r less its last column and row, as on Windows.
  void Rectangle(const Rect& r);
  void FillRect(const Rect& r);                  // with the brush (nothing when it is clear)
  void FillRect(const Rect& r, ColorRef color);  // with a solid colour
  void FrameRect(const Rect& r);                 // one-pixel frame in the brush colour
  void SetPixel(int x, int y, ColorRef color);
  ColorRef GetPixel(int x, int y) const;  // kInvalidColor outside the clip or surface

  // Blits from a surface (source coordinates are its pixels) to logical coordinates here.
  void BitBlt(int x, int y, int w, int h, const Surface& src, int sx, int sy);
  bool StretchBlt(const Rect& dst, const Surface& src, const Rect& src_rect);
  bool AlphaBlend(const Rect& dst, const Surface& src, const Rect& src_rect, BlendFunction bf);

  // Text in the canvas font and its colour; with a solid brush each line's cell is first
  // filled with the brush colour (colour bytes only, like the text).
  FontMetrics TextMetrics();
  Size TextExtent(base::StringView text);  // GetTextExtentPoint32: (width, line height)
  // GetTextExtentExPoint: the extent of every prefix (extents[i] = width of text[0..i]) and
  // how many characters fit in max_width.
  Size TextExtentEx(base::StringView text, int max_width, int* fit, std::vector<int>* extents);
  void TextOut(int x, int y, base::StringView text);  // top-left of the line cell at (x, y)
  // DrawText with the flags of text_layout.h; clipped to the rectangle unless DT_NOCLIP.
  // With DT_CALCRECT nothing is drawn and `rect` is set to the text's bounds.
  int DrawText(base::StringView text, Rect& rect, unsigned format);

 private:
  struct State {
    Pen pen;
    Brush brush;
    Font font;
    Point origin;
    Point pen_pos;
    std::optional<Region> clip;  // surface pixels; none means the whole surface
  };

  // Calls the change handler as a drawing call ends, however it returns (not while an
  // exception leaves it).
  class ChangeScope {
   public:
    explicit ChangeScope(Canvas& canvas) : canvas_(canvas) {}
    ~ChangeScope() noexcept(false) {
      if (canvas_.on_change_ && std::uncaught_exceptions() == 0) canvas_.on_change_();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

   private:
    Canvas& canvas_;
  };

  Rect ToDevice(const Rect& r) const { return r.Offset(state_.origin.x, state_.origin.y); }
  Rect SurfaceRect() const { return {0, 0, surface_.Width(), surface_.Height()}; }
  // The drawable parts of a device rectangle: it, cut by the clip region and the surface.
  // Calls visit(piece) for each, without allocating.
  template <typename Visit>
  void ForEachVisible(const Rect& device, Visit&& visit) const {
    const Rect area = Intersect(device, SurfaceRect());
    if (area.IsEmpty()) return;
    if (!state_.clip) {
      visit(area);
      return;
    }
    state_.clip->ForEachRectIn(area, visit);
  }
  int ClipKind() const;
  void FillDevice(const Rect& device, uint32_t pixel);
  void PlotDevice(int x, int y, uint32_t pixel);
  // Tints the colour bytes of surface pixels by coverage, inside the visible part of `area`.
  void ApplyCoverage(const CoverageMask& mask, int mask_x, int mask_y, const Rect& area,
                     ColorRef color);
  void ColourFill(const Rect& device, const Rect& within, ColorRef color);
  void DrawLine(const TextLine& line, const Rect& device_clip);

  Surface& surface_;
  State state_;
  std::vector<State> saved_;
  std::shared_ptr<TextEngine> engine_;
  std::function<void()> on_change_;
};

}  // namespace vt::gdi
