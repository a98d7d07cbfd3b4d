// What the standard controls share: their font, painting through a canvas, telling the
// parent, and the plain look's colours and frames.
#pragma once

#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"
#include "platform/win/controls/controls.h"

namespace vt::win::controls {

// A window procedure made for one window: it owns that window's state.
using ProcFactory = WNDPROC (*)();
WNDPROC MakeButtonProc();
WNDPROC MakeStaticProc();
WNDPROC MakeEditProc();
WNDPROC MakeTabControlProc();
WNDPROC MakeListViewProc();
WNDPROC MakeProgressProc();

// The font a control draws with: WM_SETFONT's, else the dialog font.
class ControlFont {
 public:
  // Handles WM_SETFONT and WM_GETFONT; false for any other message.
  bool Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  const gdi::Font& font() const { return font_; }

 private:
  gdi::Font font_;
};

// BeginPaint to EndPaint, with a canvas on the context in the control's font.
class PaintScope {
 public:
  PaintScope(HWND hwnd, const gdi::Font& font);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  bool ok() const { return canvas_ != nullptr; }
  gdi::Canvas& canvas() { return *canvas_; }
  HDC dc() const { return ps_.hdc; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_;
  std::unique_ptr<gdi::Canvas> canvas_;
};

RECT ClientRect(HWND hwnd);
DWORD StyleOf(HWND hwnd);
bool HasFocus(HWND hwnd);
// WM_COMMAND to the parent: the code in the high word, the identifier in the low word.
void NotifyCommand(HWND hwnd, WORD code);
// WM_NOTIFY to the parent, filling the header; returns the parent's answer.
LRESULT NotifyParent(HWND hwnd, NMHDR& header, UINT code);
// Redraws the control now where it shows.
void Redraw(HWND hwnd);
// Controls draw their own frame inside the window: no non-client area, no default frame.
bool HandleNonClient(UINT msg, LRESULT* result);

gdi::ColorRef SysColor(int index);
// The plain look: a one-pixel frame in the shadow colour around a face.
void DrawFlatFrame(gdi::Canvas& c, const RECT& r, gdi::ColorRef frame);
// Text in a colour, on no background.
void DrawLabel(gdi::Canvas& c, base::StringView text, RECT r, unsigned format,
               gdi::ColorRef color);

}  // namespace vt::win::controls
