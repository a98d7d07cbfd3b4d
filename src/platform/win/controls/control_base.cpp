/*
 * Supplies the plumbing the controls build on: keeping a font, bracketing a paint, and reporting
 * to the parent. A control's procedure offers messages to HandleNonClient and ControlFont::Handle,
 * and goes on itself when they return false. To paint, it opens a PaintScope with that font and
 * must check ok() before using the canvas.
 */
#include "platform/win/controls/control_base.h"

namespace vt::win::controls {

bool ControlFont::Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (msg == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(&font_);
    return true;
  }
  if (msg != WM_SETFONT) return false;
  const auto* given = reinterpret_cast<const gdi::Font*>(wparam);
  // The font is copied, so the caller's object need not outlive the message; null restores the
  // default font.
  font_ = given ? *given : gdi::Font();
  if (LOWORD(static_cast<uintptr_t>(lparam))) InvalidateRect(hwnd, nullptr, TRUE);
  *result = 0;
  return true;
}

PaintScope::PaintScope(HWND hwnd, const gdi::Font& font) : hwnd_(hwnd) {
  if (!BeginPaint(hwnd, &ps_) || !ps_.hdc) return;
  canvas_ = CanvasFor(ps_.hdc);
  canvas_->font() = font;
}

PaintScope::~PaintScope() {
  // The canvas draws on the paint context, so it has to go before EndPaint gives that context up.
  canvas_.reset();
  if (ps_.hdc) EndPaint(hwnd_, &ps_);
}

RECT ClientRect(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

DWORD StyleOf(HWND hwnd) {
  return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

bool HasFocus(HWND hwnd) {
  return GetFocus() == hwnd;
}

void NotifyCommand(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  auto id = static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT NotifyParent(HWND hwnd, NMHDR& header, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  header.hwndFrom = hwnd;
  header.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(hwnd, GWLP_ID));
  header.code = code;
  return SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool HandleNonClient(UINT msg, LRESULT* result) {
  // Answering WM_NCCALCSIZE with 0 and the rectangle unchanged makes the whole window client area.
  if (msg != WM_NCCALCSIZE && msg != WM_NCPAINT) return false;
  *result = 0;
  return true;
}

gdi::ColorRef SysColor(int index) {
  return gdi::GetSysColor(index);
}

void DrawFlatFrame(gdi::Canvas& c, const RECT& r, gdi::ColorRef frame) {
  c.brush().style = gdi::BrushStyle::kSolid;
  c.brush().color = frame;
  c.FrameRect(r);
}

void DrawLabel(gdi::Canvas& c, base::StringView text, RECT r, unsigned format,
               gdi::ColorRef color) {
  // The clear brush and the text colour stay set on the canvas afterwards; later drawing must
  // choose its own.
  c.brush().style = gdi::BrushStyle::kClear;
  c.font().color = color;
  c.DrawText(text, r, format);
}

}  // namespace vt::win::controls
