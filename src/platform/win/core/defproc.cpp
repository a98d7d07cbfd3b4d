// The default window procedure: the non-client protocol that Linux windows lack (frame size,
// hit test, frame painting, activation look, non-client clicks) and the system commands.
#include <algorithm>

#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"
#include "platform/win/core/system.h"
#include "platform/win/sizing_hit.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace {

constexpr int kCornerGrip = 16;  // how far a corner reaches along its edges

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared. A plain nonzero
// test would give a caption to a window that has only a border.
bool HasCaption(DWORD style) {
  return (style & WS_CAPTION) == WS_CAPTION;
}

// The widest style must be tested first, since a captioned window carries the bits of the two
// later tests as well. One width serves all four sides, and the client rectangle, the hit test and
// the title all take it from here, so they agree.
int FrameWidth(DWORD style) {
  using gdi::GetSystemMetrics;
  if (style & WS_THICKFRAME)
    return GetSystemMetrics(gdi::SM_CXFRAME) + GetSystemMetrics(gdi::SM_CXPADDEDBORDER);
  if (style & WS_DLGFRAME) return GetSystemMetrics(gdi::SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(gdi::SM_CXBORDER);
  return 0;
}

// Turns a window rectangle into the client rectangle in place. With a frame of 8 and a caption of
// 23, (0,0,200,100) becomes (8,31,192,92). A minimised window keeps its rectangle as it is.
void DefaultFrame(RECT& r, DWORD style) {
  if (style & WS_MINIMIZE) return;
  int f = FrameWidth(style);
  r.left += f;
  r.right -= f;
  r.top += f + (HasCaption(style) ? gdi::GetSystemMetrics(gdi::SM_CYCAPTION) : 0);
  r.bottom -= f;
}

// The point and both rectangles are in screen coordinates. The client area is tested before the
// edges, so a program that makes its client area cover the whole window gets HTCLIENT everywhere
// and has to find its own edges and caption.
LRESULT HitTest(const Window& w, POINT p) {
  if (!w.window_rect.Contains(p)) return HTNOWHERE;
  if (w.client_rect.Contains(p)) return HTCLIENT;
  const RECT& r = w.window_rect;
  int f = FrameWidth(w.style);
  // A maximised window offers no edges to drag, though it still has the thick frame style.
  if ((w.style & WS_THICKFRAME) && !(w.style & WS_MAXIMIZE)) {
    const LRESULT edge = SizingHit(r, p, f, kCornerGrip);
    if (edge != HTNOWHERE) return edge;
  }
  if (HasCaption(w.style) && p.y < w.client_rect.top && p.y >= r.top + f) return HTCAPTION;
  return HTBORDER;
}

// Opposite edges and opposite corners share a cursor. The caption and a border that cannot be
// sized fall through to the arrow.
UINT CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
  }
  return IDC_ARROW;
}

// The title, on the left of the caption band, as a dialog of the system shows it.
void PaintTitle(const Window& w, gdi::Surface& s, bool active) {
  if (!HasCaption(w.style) || w.text.empty()) return;
  const int f = FrameWidth(w.style);
  gdi::Canvas c(s);
  // A clear brush leaves the frame colour, already painted by the caller, visible behind the text.
  c.brush().style = gdi::BrushStyle::kClear;
  c.font().color =
      gdi::GetSysColor(active ? gdi::COLOR_CAPTIONTEXT : gdi::COLOR_INACTIVECAPTIONTEXT);
  // The band is in window coordinates, starting at the outer corner. With a frame of 8, a caption
  // of 23 and a width of 300 it is (14,8,286,31).
  RECT band{f + 6, f, s.Width() - f - 6, f + gdi::GetSystemMetrics(gdi::SM_CYCAPTION)};
  c.DrawText(w.text, band,
             gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS |
                 gdi::DT_NOPREFIX);
}

// A plain frame: the frame bands in the activation colour and the title. The program draws
// its own frames; this is what a window that leaves WM_NCPAINT alone shows.
void PaintDefaultFrame(HWND hwnd, bool active) {
  Window* w = Live(hwnd);
  // Equal rectangles mean that there is no frame at all, so no DC is taken.
  if (!w || w->client_rect == w->window_rect) return;
  HDC dc = GetWindowDC(hwnd);
  gdi::Surface& s = *dc->surface;
  const RECT c = w->ClientInWindow();
  const uint32_t colour = gdi::OpaquePixel(
      gdi::GetSysColor(active ? gdi::COLOR_ACTIVECAPTION : gdi::COLOR_INACTIVECAPTION));
  const int width = s.Width();
  // Every pixel outside the client area: whole rows above and below it, the two sides beside.
  const int hole_left = std::clamp(c.left, 0, width), hole_right = std::clamp(c.right, 0, width);
  for (int y = 0; y < s.Height(); ++y) {
    uint32_t* row = s.Row(y);
    // Rows that cross the client area get only their two ends filled: with a width of 200 and a
    // client area from 8 to 192, that is 0 to 8 and 192 to 200. Client pixels are left alone, so
    // an activation change can redraw the frame without a repaint of the contents. An empty client
    // area leaves no hole.
    if (!c.IsEmpty() && y >= c.top && y < c.bottom) {
      std::fill(row, row + hole_left, colour);
      std::fill(row + hole_right, row + width, colour);
    } else {
      std::fill(row, row + width, colour);
    }
  }
  PaintTitle(*w, s, active);
  ReleaseDC(hwnd, dc);
}

// Fills just the clip rectangle of the DC with the system window colour. The rows are indexed
// straight from the clip, which therefore has to lie within the surface.
void EraseBackground(HDC dc) {
  if (!dc || !dc->surface || dc->clip.IsEmpty()) return;
  const uint32_t colour = gdi::OpaquePixel(gdi::GetSysColor(gdi::COLOR_WINDOW));
  for (int y = dc->clip.top; y < dc->clip.bottom; ++y) {
    uint32_t* row = dc->surface->Row(y);
    std::fill(row + dc->clip.left, row + dc->clip.right, colour);
  }
}

LPARAM ClientSize(const Window& w) {
  return MAKELPARAM(w.client_rect.Width(), w.client_rect.Height());
}

// Minimised is tested first because both bits can be set: minimising leaves WS_MAXIMIZE in place.
// Once WS_MINIMIZE is cleared, the same window reports SIZE_MAXIMIZED again.
WPARAM SizeKind(const Window& w) {
  if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

}  // namespace

// Any message sent from here can run program code that destroys the window, so each case that
// still needs the window after a send looks it up again. A handle that is no longer live gets 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = Live(hwnd);
  if (!w) return 0;
  System& s = System::Get();
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCCALCSIZE:
      // A nonzero wparam means that lparam points to NCCALCSIZE_PARAMS, whose first rectangle is
      // the proposed window; otherwise it points to a single RECT. Either way the client rectangle
      // is written over it.
      if (wparam)
        DefaultFrame(reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0], w->style);
      else
        DefaultFrame(*reinterpret_cast<RECT*>(lparam), w->style);
      return 0;
    case WM_NCHITTEST:
      return HitTest(*w, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_NCPAINT:
      PaintDefaultFrame(hwnd, s.active == hwnd);
      return 0;
    case WM_NCACTIVATE:
      // The look comes from wparam, not from the active window, because the active window has
      // already changed when the old one is sent this message.
      if (w->Paints()) PaintDefaultFrame(hwnd, wparam != 0);
      return TRUE;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair tells the system that the update region has been dealt with; without it the
      // paint request would stay pending.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      // A null pointer clears the text. Only a top-level window passes its title on to the
      // backend.
      w->text = lparam ? base::String(reinterpret_cast<const char16_t*>(lparam)) : base::String();
      if (!w->IsChild()) s.backend().SetNativeTitle(hwnd, base::ToUtf8(w->text));
      return TRUE;
    case WM_SETCURSOR: {
      // A child's parent may set the cursor for it.
      if (w->IsChild() && s.Send(w->parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      if (!(w = Live(hwnd))) return TRUE;
      LRESULT hit = static_cast<int16_t>(LOWORD(lparam));
      SetCursor(hit == HTCLIENT ? w->class_cursor : LoadCursor(nullptr, CursorForHit(hit)));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      // A child lets its parent answer first, as on Windows.
      if (w->IsChild()) {
        // Each child asks its parent before answering, so the question climbs to the top and the
        // outermost window has the first say. Zero means no answer, and the default is then to
        // activate.
        LRESULT r = s.Send(w->parent, WM_MOUSEACTIVATE, wparam, lparam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
      // Not taken by a child: its parent has its turn.
      if (w->IsChild()) return s.Send(w->parent, msg, wparam, lparam);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      // A child's client origin is told in its parent's client coordinates.
      POINT at{w->client_rect.left, w->client_rect.top};
      if (Window* p = w->IsChild() ? Live(w->parent) : nullptr)
        at = POINT{at.x - p->client_rect.left, at.y - p->client_rect.top};
      // WM_MOVE and WM_SIZE come from here, so a window that handles WM_WINDOWPOSCHANGED without
      // passing it on receives neither from this path. A child whose client area starts at
      // (150,220) in a parent whose client area starts at (100,200) is told (50,20).
      if (!(pos->flags & core::kNoClientMove)) s.Send(hwnd, WM_MOVE, 0, MAKELPARAM(at.x, at.y));
      if ((w = Live(hwnd)) && !(pos->flags & core::kNoClientSize))
        s.Send(hwnd, WM_SIZE, SizeKind(*w), ClientSize(*w));
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (wparam == HTCAPTION) {
        s.Send(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
      } else if (static_cast<LRESULT>(wparam) >= HTLEFT &&
                 static_cast<LRESULT>(wparam) <= HTBOTTOMRIGHT) {
        // Hit codes and edge codes run in the same order, so a shift converts them: HTBOTTOMRIGHT
        // is 17, and 17 - 10 + 1 gives 8, which is WMSZ_BOTTOMRIGHT. The edge travels in the low
        // four bits of the command.
        s.Send(hwnd, WM_SYSCOMMAND, SC_SIZE + (wparam - HTLEFT + WMSZ_LEFT), lparam);
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wparam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        s.Send(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      return 0;
    case WM_SYSKEYDOWN:
      // 0x2000 in the high word is bit 29 of lparam, which the key routing sets while Alt is down.
      if (wparam == VK_F4 && (HIWORD(lparam) & 0x2000)) s.Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      core::SystemCommand(hwnd, wparam, lparam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
  }
  return 0;
}

namespace core {

namespace {
void Maximize(HWND hwnd, Window* w) {
  System& s = System::Get();
  if (w->style & WS_MAXIMIZE) return;
  RECT work = s.backend().WorkArea();
  MINMAXINFO mmi;
  // The work area is the default answer; the program may change it in its WM_GETMINMAXINFO
  // handler.
  mmi.ptMaxSize = POINT{work.Width(), work.Height()};
  mmi.ptMaxPosition = POINT{0, 0};
  mmi.ptMinTrackSize = POINT{0, 0};
  mmi.ptMaxTrackSize = POINT{work.Width(), work.Height()};
  s.Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!(w = Live(hwnd))) return;
  if (w->style & WS_MINIMIZE) {
    w->style &= ~WS_MINIMIZE;
    s.backend().MinimizeNative(hwnd, false);
  } else {
    w->normal_rect = w->window_rect;
  }
  // The bit is set before the bounds change, so the messages which that change causes already see
  // a maximised window.
  w->style |= WS_MAXIMIZE;
  // The maximised position counts from the corner of the work area. With a work area of
  // (0,30,1920,1080) and the defaults, the result is that same rectangle.
  RECT r{work.left + mmi.ptMaxPosition.x, work.top + mmi.ptMaxPosition.y, 0, 0};
  r.right = r.left + mmi.ptMaxSize.x;
  r.bottom = r.top + mmi.ptMaxSize.y;
  // With no change of bounds there is no size change to report, so the new state is announced
  // directly.
  if (r == w->window_rect) {
    s.Send(hwnd, WM_SIZE, SIZE_MAXIMIZED, ClientSize(*w));
    return;
  }
  ApplyBounds(hwnd, r, SWP_NOZORDER | SWP_FRAMECHANGED);
}

void Minimize(HWND hwnd, Window* w, bool from_native) {
  System& s = System::Get();
  if (w->style & WS_MINIMIZE) return;
  // Set before anything is sent, so a nested minimise request returns at once.
  w->style |= WS_MINIMIZE;
  // When the request came from the window manager, the native window is minimised already and is
  // not told again.
  if (!from_native) s.backend().MinimizeNative(hwnd, true);
  if (s.capture && IsWithin(s.capture, hwnd)) CaptureLost(s.capture);
  if (s.active == hwnd) ReactivateAfter(hwnd);
  HideOwnedPopups(hwnd);
  if ((w = Live(hwnd))) s.Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

void Restore(HWND hwnd, Window* w, bool from_native) {
  System& s = System::Get();
  // Restoring goes one step at a time. A maximised window that was minimised comes back maximised,
  // and a second SC_RESTORE gives it its normal bounds.
  if (w->style & WS_MINIMIZE) {
    w->style &= ~WS_MINIMIZE;
    if (!from_native) s.backend().MinimizeNative(hwnd, false);
    s.Send(hwnd, WM_SIZE, SizeKind(*w), ClientSize(*w));
    if ((w = Live(hwnd))) {
      // The owner is repainted and presented before its popups are raised over it. Activation
      // comes last and checks the handle itself, as a popup's handler may have destroyed the
      // window.
      w->needs_ncpaint = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      PresentWindow(*w);
      ShowOwnedPopups(hwnd);
      Activate(hwnd, WA_ACTIVE);
    }
    return;
  }
  if (!(w->style & WS_MAXIMIZE)) return;
  w->style &= ~WS_MAXIMIZE;
  RECT r = w->normal_rect;
  if (r == w->window_rect) {
    s.Send(hwnd, WM_SIZE, SIZE_RESTORED, ClientSize(*w));
    return;
  }
  ApplyBounds(hwnd, r, SWP_NOZORDER | SWP_FRAMECHANGED);
}
}  // namespace

// The low four bits of the command belong to the system: a move started from the caption
// (0xF012) is SC_MOVE, and SC_SIZE carries the edge being dragged.
void SystemCommand(HWND hwnd, WPARAM cmd, LPARAM lparam) {
  System& s = System::Get();
  Window* w = Live(hwnd);
  if (!w) return;
  // An lparam of -1 is the mark that NativeMinimized puts on a change the window manager has
  // already made.
  bool from_native = lparam == -1;
  switch (cmd & 0xFFF0) {
    case SC_MOVE:
      // A drag needs a left button that is really down, and one press starts at most one drag; the
      // flag is cleared by the next left press.
      if (s.key_down[VK_LBUTTON] && !s.drag_begun_for_press && !(w->style & WS_MAXIMIZE)) {
        s.drag_begun_for_press = true;
        s.backend().BeginMoveDrag(hwnd, s.left_press_pos);
      }
      break;
    case SC_SIZE: {
      // Low bits of zero name no edge, so there is nothing to drag.
      if (!s.key_down[VK_LBUTTON] || s.drag_begun_for_press || !(cmd & 0xF) ||
          (w->style & WS_MAXIMIZE))
        break;
      s.drag_begun_for_press = true;
      RECT screen = s.backend().ScreenRect();
      MINMAXINFO mmi;
      mmi.ptMaxSize = POINT{screen.Width(), screen.Height()};
      mmi.ptMinTrackSize = POINT{1, 1};
      mmi.ptMaxTrackSize = POINT{screen.Width(), screen.Height()};
      s.Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      if (!Live(hwnd)) break;
      // The program's limits are put in order before the backend sees them: the minimum is at
      // least 1, and a maximum below the minimum is raised to it, so 300 and 200 become 300 and
      // 300.
      SIZE min{std::max<LONG>(mmi.ptMinTrackSize.x, 1), std::max<LONG>(mmi.ptMinTrackSize.y, 1)};
      SIZE max{std::max(mmi.ptMaxTrackSize.x, min.cx), std::max(mmi.ptMaxTrackSize.y, min.cy)};
      s.backend().BeginSizeDrag(hwnd, static_cast<int>(cmd & 0xF), s.left_press_pos, min, max);
      break;
    }
    case SC_MAXIMIZE:
      Maximize(hwnd, w);
      break;
    case SC_MINIMIZE:
      Minimize(hwnd, w, from_native);
      break;
    case SC_RESTORE:
      Restore(hwnd, w, from_native);
      break;
    case SC_CLOSE:
      // Sent as WM_CLOSE, so the program can ask the user or refuse before the window is
      // destroyed.
      s.Send(hwnd, WM_CLOSE, 0, 0);
      break;
  }
}

}  // namespace core
}  // namespace vt::win
