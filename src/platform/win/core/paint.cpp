// Painting, device contexts, layered push and window regions.
#include <algorithm>

#include "platform/gdi/blit.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/color.h"
#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;
using gdi::Intersect;
using gdi::Union;

namespace {

// Painted windows draw through device contexts, which are views (an origin and a clip) onto one
// pixel surface per top-level window; children draw on their top-level window's surface.
// InvalidateRect gathers damage into a single rectangle there, UpdateWindow turns it into
// WM_NCPAINT and WM_PAINT and then paints the self-painting children, and giving the context back
// presents the result. Layered windows that push their picture skip that path: UpdateLayeredWindow
// stores an image instead. PresentWindow picks between the two sources and refreshes the input
// shape.
void EnsureSurface(Window& w) {
  if (w.surface.Width() != w.window_rect.Width() || w.surface.Height() != w.window_rect.Height())
    w.surface.Resize(w.window_rect.Width(), w.window_rect.Height());
}

// The window owns the context through `dcs`; the returned pointer is good until DropDC erases it.
// The clip is in surface coordinates and cut to the surface's size at this moment, so the surface
// must be sized first.
HDC NewDC(Window& w, POINT origin, RECT clip) {
  EnsureSurface(w);
  auto dc = std::make_unique<WindowDC>();
  dc->surface = &w.surface;
  dc->origin = origin;
  dc->clip = Intersect(clip, RECT{0, 0, w.surface.Width(), w.surface.Height()});
  w.dcs.push_back(std::move(dc));
  return w.dcs.back().get();
}

// A child draws on its top-level window's surface, inside its own place there.
struct ChildPlace {
  Window* top = nullptr;
  RECT client;   // the child's client area in the top-level window's coordinates
  RECT visible;  // the part of it inside every ancestor's client area
};

// Works in screen coordinates, then shifts by the top-level window's corner. With that corner at
// (100,50), a child client area starting at (130,90) starts at (30,40) in the result. `top` stays
// null when no live top-level window is found, and the rectangles are then not to be used.
ChildPlace PlaceOf(const Window& w, const RECT& part_in_screen) {
  ChildPlace p;
  HWND top = core::TopLevelOf(w.handle);
  p.top = Live(top);
  if (!p.top) return p;
  RECT clip = Intersect(part_in_screen, w.client_rect);
  for (Window* a = Live(w.parent); a; a = a->parent ? Live(a->parent) : nullptr)
    clip = Intersect(clip, a->client_rect);
  p.client = w.client_rect.Offset(-p.top->window_rect.left, -p.top->window_rect.top);
  p.visible = clip.Offset(-p.top->window_rect.left, -p.top->window_rect.top);
  return p;
}

HDC ChildDC(const Window& w, const RECT& part_in_screen) {
  ChildPlace p = PlaceOf(w, part_in_screen);
  if (!p.top) return nullptr;
  // The origin is the unclipped client corner, so a child partly hidden by an ancestor still draws
  // at its own coordinates.
  return NewDC(*p.top, POINT{p.client.left, p.client.top}, p.visible);
}

bool DropDC(Window& w, HDC dc) {
  auto it = std::find_if(w.dcs.begin(), w.dcs.end(), [&](auto& p) { return p.get() == dc; });
  // False means the context is not in this window's list; callers then skip presenting.
  if (it == w.dcs.end()) return false;
  w.dcs.erase(it);
  return true;
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  if (w->IsChild()) {
    RECT part = rect ? rect->Offset(w->client_rect.left, w->client_rect.top) : w->client_rect;
    Window* top = Live(core::TopLevelOf(hwnd));
    if (!top) return FALSE;
    // PlaceOf answers in window coordinates, but the top-level window's invalid rectangle is in
    // client coordinates. With its window at (100,50) and its client area at (104,80), the shift
    // is (-4,-30). A child that is wholly hidden gives an empty rectangle, which marks nothing.
    RECT in_top = PlaceOf(*w, part).visible.Offset(top->window_rect.left - top->client_rect.left,
                                                   top->window_rect.top - top->client_rect.top);
    return InvalidateRect(top->handle, &in_top, erase);
  }
  if (!w->Paints()) return TRUE;
  RECT client{0, 0, w->client_rect.Width(), w->client_rect.Height()};
  RECT r = rect ? Intersect(*rect, client) : client;
  if (r.IsEmpty()) return TRUE;
  // One rectangle holds all the damage, so two distant invalid spots also repaint what lies
  // between them.
  w->invalid = Union(w->invalid, r);
  w->needs_paint = true;
  // Once asked for, erasing stays pending until BeginPaint, even if later calls pass no erase.
  w->needs_erase = w->needs_erase || erase;
  return TRUE;
}

void SetChildPaintsItself(HWND hwnd, bool value) {
  if (Window* w = Live(hwnd); w && w->IsChild()) w->paints_itself = value;
}

namespace {
// The self-painting children inside `parent` that meet `part` (screen coordinates), bottom
// first, each before its own children.
void PaintChildren(HWND parent, const RECT& part) {
  Window* p = Live(parent);
  if (!p) return;
  // A copy, because a WM_PAINT handler may destroy or reorder children; each handle is looked up
  // again before use.
  std::vector<HWND> children(p->children.rbegin(), p->children.rend());
  for (HWND child : children) {
    Window* c = Live(child);
    if (!c || !c->paints_itself || !c->Shown() || Intersect(c->window_rect, part).IsEmpty())
      continue;
    System::Get().Send(child, WM_PAINT, 0, 0);
    PaintChildren(child, part);
  }
}
}  // namespace

// Each flag is cleared before its message goes out, so damage a handler adds during WM_NCPAINT is
// still seen below, and a WM_PAINT handler that never calls BeginPaint is not called again on
// every turn by PaintPending.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = Live(hwnd);
  if (w && w->IsChild()) return UpdateWindow(core::TopLevelOf(hwnd));
  if (!w || !w->Shown() || !w->Paints()) return FALSE;
  if (w->needs_ncpaint) {
    w->needs_ncpaint = false;
    System::Get().Send(hwnd, WM_NCPAINT, 1, 0);
  }
  // Looked up again, since the WM_NCPAINT handler may have destroyed the window.
  if ((w = Live(hwnd)) && w->needs_paint) {
    w->needs_paint = false;
    // Taken before WM_PAINT, because BeginPaint empties `invalid` while PaintChildren still needs
    // the area, in screen coordinates.
    const RECT part = w->invalid.Offset(w->client_rect.left, w->client_rect.top);
    System::Get().Send(hwnd, WM_PAINT, 0, 0);
    PaintChildren(hwnd, part);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Live(hwnd);
  if (!w || !ps) return nullptr;
  if (w->IsChild()) {
    // Its top-level window's painting draws a child; asked directly, it paints all of itself.
    ps->hdc = ChildDC(*w, w->client_rect);
    ps->rcPaint = RECT{0, 0, w->client_rect.Width(), w->client_rect.Height()};
    ps->fErase = TRUE;
    return ps->hdc;
  }
  RECT client = w->ClientInWindow();
  RECT paint = w->invalid;
  // The damage is taken over before WM_ERASEBKGND is sent, so anything invalidated from here on
  // counts towards the next paint.
  w->invalid = RECT{};
  w->needs_paint = false;
  HDC dc = NewDC(*w, POINT{client.left, client.top},
                 Intersect(paint.Offset(client.left, client.top), client));
  ps->hdc = dc;
  ps->rcPaint = paint;
  ps->fErase = FALSE;
  if (w->needs_erase) {
    w->needs_erase = false;
    // A handler that returns nonzero has erased the background; zero leaves fErase TRUE, telling
    // the painter to do it.
    ps->fErase =
        System::Get().Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  Window* w = Live(hwnd);
  if (!w || !ps) return FALSE;
  if (w->IsChild()) return ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
  // Presents only when the context was really this window's.
  if (DropDC(*w, ps->hdc)) core::PresentWindow(*w);
  return TRUE;
}

// Covers the whole client area and leaves the invalid rectangle alone, so a pending WM_PAINT still
// comes.
HDC GetDC(HWND hwnd) {
  Window* w = Live(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return ChildDC(*w, w->client_rect);
  RECT client = w->ClientInWindow();
  return NewDC(*w, POINT{client.left, client.top}, client);
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = Live(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) {
    HDC dc = ChildDC(*w, w->window_rect);
    Window* top = Live(core::TopLevelOf(hwnd));
    // ChildDC puts the origin at the client corner; window coordinates count from the window's own
    // corner.
    if (dc && top)
      dc->origin = POINT{w->window_rect.left - top->window_rect.left,
                         w->window_rect.top - top->window_rect.top};
    return dc;
  }
  return NewDC(*w, POINT{0, 0}, RECT{0, 0, w->window_rect.Width(), w->window_rect.Height()});
}

int ReleaseDC(HWND hwnd, HDC dc) {
  Window* w = Live(hwnd);
  // A child's context is kept in its top-level window's list, so it must be looked for there.
  if (w && w->IsChild()) w = Live(core::TopLevelOf(hwnd));
  if (!w || !DropDC(*w, dc)) return 0;
  core::PresentWindow(*w);
  return 1;
}

BOOL UpdateLayeredWindow(HWND hwnd, const POINT* dst, const SIZE* size, const gdi::Surface* src,
                         const POINT* src_point, COLORREF key, const BLENDFUNCTION* blend,
                         DWORD flags) {
  Window* w = Live(hwnd);
  // Windows refuses a window that is not layered or that SetLayeredWindowAttributes owns,
  // and a child window.
  if (!w || w->Paints() || w->IsChild()) return FALSE;
  RECT r = w->window_rect;
  // A move alone keeps the size: a 200x100 window sent to (50,60) becomes 50,60,250,160.
  if (dst) r = RECT{dst->x, dst->y, dst->x + r.Width(), dst->y + r.Height()};
  if (size) {
    if (size->cx < 0 || size->cy < 0) return FALSE;
    r.right = r.left + size->cx;
    r.bottom = r.top + size->cy;
  }
  bool resized = r.Width() != w->window_rect.Width() || r.Height() != w->window_rect.Height();
  // Without a new picture, only the position and the blending can change, and there must be an
  // earlier picture of the same size to show.
  if (!src && (resized || !w->pushed)) return FALSE;
  if (src) {
    POINT from = src_point ? *src_point : POINT{};
    // The usual push hands over a bitmap of the window's size: copied whole, its pixels are not
    // first cleared (a few megabytes of fresh pages each push).
    const bool whole =
        from.x == 0 && from.y == 0 && src->Width() == r.Width() && src->Height() == r.Height();
    gdi::Surface image = whole ? *src : gdi::Surface(r.Width(), r.Height());
    if (!whole)
      gdi::CopyBlock(image, 0, 0, image.Width(), image.Height(), *src, from.x, from.y,
                     RECT{0, 0, image.Width(), image.Height()});
    if (flags & ULW_COLORKEY) {
      // Pixels the source did not cover stay 0, so keying them too changes nothing.
      const uint32_t rgb = gdi::OpaquePixel(key) & 0xFFFFFF;
      uint32_t* px = image.Data();
      std::replace_if(
          px, px + static_cast<size_t>(image.Width()) * image.Height(),
          [rgb](uint32_t p) { return (p & 0xFFFFFF) == rgb; }, 0u);
    }
    // A repaint mostly keeps the alpha, and with it the shapes: finding them reads every pixel.
    if (!core::SameAlpha(w->pushed_image, image)) w->pushed_shapes.reset();
    w->pushed_image = std::move(image);
  }
  bool opaque = flags & ULW_OPAQUE;
  // ULW_OPAQUE wins over ULW_ALPHA. When per-pixel alpha is off, WantedShapes gives no alpha
  // shapes and the window's shape alone decides where the mouse lands.
  w->pushed_alpha = (!opaque && (flags & ULW_ALPHA) && blend) ? blend->SourceConstantAlpha : 255;
  w->pushed_per_pixel =
      !opaque && (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  w->pushed = true;
  // The picture and its blending are stored by now, so a present during the move shows the new
  // one. Moving may also destroy the window, hence the second lookup.
  if (r != w->window_rect) {
    core::ApplyBounds(hwnd, r, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(w = Live(hwnd))) return TRUE;
  }
  core::PresentWindow(*w);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags) {
  Window* w = Live(hwnd);
  if (!w || !w->IsLayered() || w->IsChild()) return FALSE;
  // Only the first call switches the window from pushed pictures to painting: the old picture and
  // its shapes are dropped and everything is repainted. Later calls just change the alpha.
  bool first = !w->attributes_set;
  w->attributes_set = true;
  w->pushed = false;
  if (flags & LWA_ALPHA) w->attr_alpha = alpha;
  if (first) {
    w->pushed_image = gdi::Surface();
    w->pushed_shapes.reset();
    InvalidateRect(hwnd, nullptr, TRUE);
    w->needs_ncpaint = true;
  }
  core::PresentWindow(*w);
  return TRUE;
}

BOOL SetWindowRgn(HWND hwnd, const gdi::Region* region, BOOL redraw) {
  Window* w = Live(hwnd);
  if (!w) return FALSE;
  if (region)
    w->region = *region;
  else
    w->region.reset();
  // A child has no native shape; its region is only stored.
  if (w->IsChild()) {
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  if (region) {
    std::vector<RECT> rects = region->Rects();
    System::Get().backend().SetShape(hwnd, &rects);
  } else {
    System::Get().backend().SetShape(hwnd, nullptr);
  }
  // The alpha shapes are cut to the region, so a new region can change them without a new picture.
  core::UpdateInputShape(*w);
  if (redraw) {
    w->needs_ncpaint = true;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return TRUE;
}

std::unique_ptr<gdi::Canvas> CanvasFor(HDC dc) {
  if (!dc || !dc->surface) return nullptr;
  auto canvas = std::make_unique<gdi::Canvas>(*dc->surface);
  ApplyDC(*canvas, *dc);
  return canvas;
}

void ApplyDC(gdi::Canvas& canvas, const WindowDC& dc) {
  canvas.SetViewportOrg(dc.origin.x, dc.origin.y);
  // The clip is stored in surface coordinates, but the canvas takes it relative to the origin just
  // set: origin (8,30) with clip 8,30,208,130 becomes 0,0,200,100.
  canvas.IntersectClipRect(dc.clip.Offset(-dc.origin.x, -dc.origin.y));
}

namespace core {

void PresentWindow(Window& w) {
  if (w.IsChild()) {
    if (Window* top = Live(TopLevelOf(w.handle))) PresentWindow(*top);
    return;
  }
  Backend& b = System::Get().backend();
  if (!w.Paints()) {
    if (w.pushed)
      b.Present(w.handle, w.pushed_image, w.pushed_alpha, w.pushed_per_pixel);
    else
      b.Present(w.handle, gdi::Surface(), 0, true);
  } else {
    EnsureSurface(w);
    b.Present(w.handle, w.surface, w.IsLayered() ? w.attr_alpha : 255, false);
  }
  // Comes last on every path for a top-level window; it reaches the backend only when a shape
  // changed.
  UpdateInputShape(w);
}

void PaintPending() {
  // A copy, since paint handlers may create, destroy or restack windows during the walk.
  std::vector<HWND> order = System::Get().z_order();
  for (HWND h : order) {
    Window* w = Live(h);
    if (w && w->Shown() && w->Paints() && (w->needs_paint || w->needs_ncpaint)) UpdateWindow(h);
  }
}

}  // namespace core
}  // namespace vt::win
