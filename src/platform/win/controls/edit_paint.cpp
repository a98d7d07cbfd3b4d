// The edit's drawing: frame, colours from the parent, lines, selection and caret.
#include "platform/win/controls/edit.h"

#include <algorithm>

namespace vt::win::controls {

// The background goes first, then frame and bar, then the text clipped to its area, and the caret
// on top.
void Edit::Paint() {
  PaintScope p(hwnd_, font_.font());
  if (!p.ok()) return;
  gdi::Canvas& c = p.canvas();
  const bool plain = ReadOnly() || !IsWindowEnabled(hwnd_);
  // The default colour is set before the parent is asked, so a handler that changes the context's
  // text colour wins; the lines read it back from there.
  p.dc()->text_color = SysColor(IsWindowEnabled(hwnd_) ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_GRAYTEXT);
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(hwnd_))
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(p.dc()),
                                                 reinterpret_cast<LPARAM>(hwnd_)));
  const RECT client = ClientRect(hwnd_);
  // No parent or a null brush falls back to the system colour.
  c.FillRect(client, brush ? BrushColor(brush) : SysColor(plain ? gdi::COLOR_BTNFACE : gdi::COLOR_WINDOW));
  if (Border())
    DrawFlatFrame(c, client, SysColor(HasFocus(hwnd_) ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_BTNSHADOW));
  vbar_.Paint(c);
  const RECT area = TextArea();
  // The frame and bar lie outside this area, so clipping has to wait until they are drawn.
  c.IntersectClipRect(area);
  const int h = LineHeight();
  const size_t first = Multiline() ? static_cast<size_t>(vbar_.pos()) : 0;
  for (size_t i = first; i < lines_.size(); ++i) {
    const int y = area.top + static_cast<int>(i - first) * h;
    if (y >= area.bottom) break;
    PaintLine(c, lines_[i], y, area, p.dc()->text_color);
  }
  if (HasFocus(hwnd_)) {
    const size_t line = LineOfPosition(lines_, caret_);
    // The line may be scrolled out above the first visible one. The signed subtraction then gives
    // a negative offset, and the clip hides the caret.
    const int y = area.top + (static_cast<int>(line) - static_cast<int>(first)) * h;
    const int x = area.left + XOf(caret_) - scroll_x_;
    c.FillRect(RECT{x, y, x + 1, y + h}, SysColor(gdi::COLOR_WINDOWTEXT));
  }
}

// The line's text, its selected part on the selection colour.
void Edit::PaintLine(gdi::Canvas& c, const EditLine& l, int y, const RECT& area,
                     gdi::ColorRef ink) {
  const base::StringView line = base::StringView(text_).substr(l.start, l.end - l.start);
  const int x = area.left - scroll_x_;
  c.brush().style = gdi::BrushStyle::kClear;
  c.font().color = ink;
  // The whole line is drawn in the normal colour first; any selected part is painted over it
  // below.
  c.TextOut(x, y, line);
  // Cuts the selection to this line: 3 to 12 on a line from 5 to 10 leaves 5 to 10. A line outside
  // it gets `from` >= `to` and is skipped.
  const size_t from = std::max(SelStart(), l.start), to = std::min(SelEnd(), l.end);
  const bool selected = (HasFocus(hwnd_) || (StyleOf(hwnd_) & ES_NOHIDESEL)) && from < to;
  if (!selected) return;
  const int left = x + XOf(from), right = x + XOf(to);
  const int h = LineHeight();
  c.FillRect(RECT{left, y, right, y + h}, SysColor(gdi::COLOR_HIGHLIGHT));
  c.font().color = SysColor(gdi::COLOR_HIGHLIGHTTEXT);
  c.TextOut(left, y, line.substr(from - l.start, to - from));
}

// Each call makes a new Edit, because text, caret and scroll belong to one window. Copies of the
// returned procedure share it, and the last one to go frees it.
WNDPROC MakeEditProc() {
  auto control = std::make_shared<Edit>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
