// The edit's messages, layout and text changes.
#include "platform/win/controls/edit.h"

#include <algorithm>

namespace vt::win::controls {

// Each message is offered to the non-client code, then the font, then the edit and clipboard
// messages, and the switch sees only what none of them took. `hwnd_` is set first because those
// helpers and the style tests read it. `text_` is the edit's own copy of the window text, which
// the two WM_SETTEXT paths keep equal.
LRESULT Edit::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  hwnd_ = hwnd;
  LRESULT result = 0;
  if (HandleNonClient(msg, &result)) return result;
  // A new font changes line height and wrapping, so the lines are rebuilt before the message is
  // answered.
  if (font_.Handle(hwnd, msg, wparam, lparam, &result)) {
    Relayout();
    return result;
  }
  if (HandleEditMessage(msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_CREATE:
      text_ = GetWindowText(hwnd);
      Relayout();
      return 0;
    case WM_GETDLGCODE:
      return DialogCode(reinterpret_cast<const MSG*>(lparam));
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_SETTEXT:
      // The default handler stores the text first, then it is read back into `text_`. The caret
      // goes to the start because old positions mean nothing in the new text.
      DefWindowProc(hwnd, msg, wparam, lparam);
      text_ = GetWindowText(hwnd);
      caret_ = anchor_ = 0;
      Changed();
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.size());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw(hwnd);
      NotifyCommand(hwnd, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDown(lparam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      vbar_.Release();
      // On WM_CAPTURECHANGED the capture has already moved on, so only a button release gives it
      // up.
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      if (!Multiline()) return DefWindowProc(hwnd, msg, wparam, lparam);
      // A wheel turn away from the user is positive and must lower the first line: one notch of
      // 120 gives -1 * 3, three lines up.
      ScrollLines(-GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * kEditWheelLines);
      return 0;
    case WM_SETCURSOR: {
      // The text takes an I-beam, the scroll bar the arrow.
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      SetCursor(LoadCursor(nullptr, vbar_.area().Contains(p) ? IDC_ARROW : IDC_IBEAM));
      return TRUE;
    }
    case WM_KEYDOWN:
      KeyDown(static_cast<UINT>(wparam));
      return 0;
    case WM_CHAR:
      Char(static_cast<char16_t>(wparam));
      return 0;
  }
  return DefWindowProc(hwnd, msg, wparam, lparam);
}

bool Edit::HandleEditMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_COPY:
      Copy();
      return true;
    case WM_CUT:
      if (!ReadOnly()) {
        Copy();
        ReplaceSelection(u"", true);
      }
      return true;
    case WM_PASTE:
      if (!ReadOnly()) Paste();
      return true;
    case WM_CLEAR:
      if (!ReadOnly()) ReplaceSelection(u"", true);
      return true;
    case EM_GETSEL:
      *result = GetSel(wparam, lparam);
      return true;
    case EM_SETSEL:
      // The cast to a signed type lets a start of -1 arrive as negative, which SetSel treats as
      // "drop the selection".
      SetSel(static_cast<intptr_t>(wparam), lparam);
      return true;
    // Unlike cut, paste and clear, this has no read-only check, so a program can still change a
    // read-only edit. A null pointer counts as empty text and deletes the selection.
    case EM_REPLACESEL:
      ReplaceSelection(lparam ? base::StringView(reinterpret_cast<const char16_t*>(lparam))
                              : base::StringView(),
                       true);
      return true;
    case EM_SETREADONLY:
      SetWindowLongPtr(hwnd_, GWL_STYLE,
                       wparam ? (StyleOf(hwnd_) | ES_READONLY) : (StyleOf(hwnd_) & ~ES_READONLY));
      Redraw(hwnd_);
      *result = TRUE;
      return true;
    case EM_GETLINECOUNT:
      *result = static_cast<LRESULT>(lines_.size());
      return true;
    case EM_GETFIRSTVISIBLELINE:
      *result = Multiline() ? vbar_.pos() : 0;
      return true;
    case EM_LINESCROLL:
      ScrollLines(static_cast<int>(lparam));
      *result = TRUE;
      return true;
    case EM_SCROLLCARET:
      ShowCaret();
      Redraw(hwnd_);
      *result = TRUE;
      return true;
  }
  return false;
}

// `msg` is null when the caller asks in general and not about one key; the answer then leaves
// Enter to the dialog.
LRESULT Edit::DialogCode(const MSG* msg) const {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  const bool enter = msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                     (msg->wParam == VK_RETURN || msg->wParam == u'\r');
  if (enter && Multiline() && (StyleOf(hwnd_) & ES_WANTRETURN) && !ReadOnly())
    code |= DLGC_WANTALLKEYS;
  return code;
}

// Reads the bar's area, so Relayout must place the bar before calling this. With a border and no
// bar, a client 100 wide gives text from 3 to 97.
RECT Edit::TextArea() const {
  RECT r = ClientRect(hwnd_);
  const int b = Border();
  r = RECT{r.left + b + kEditMargin, r.top + b + 1, r.right - b - kEditMargin, r.bottom - b - 1};
  if (vbar_.Shown()) r.right = vbar_.area().left - kEditMargin;
  return r;
}

// The order matters: the bar narrows the text area, the area's width decides the wrapping, the
// number of lines sets the bar's range, and only then can the caret be scrolled into view. Call it
// after any change to text, font or size, since painting and hit testing trust `lines_`.
void Edit::Relayout() {
  if (!hwnd_) return;
  const RECT client = ClientRect(hwnd_);
  const int b = Border();
  const bool bar = Multiline() && (StyleOf(hwnd_) & WS_VSCROLL);
  vbar_.SetArea(bar ? RECT{client.right - b - gdi::GetSystemMetrics(gdi::SM_CXVSCROLL),
                           client.top + b, client.right - b, client.bottom - b}
                    : RECT{});
  const RECT area = TextArea();
  const bool wrap = Multiline() && !(StyleOf(hwnd_) & (WS_HSCROLL | ES_AUTOHSCROLL));
  // A single-line edit keeps exactly one entry that spans the whole text, so code that indexes
  // `lines_` works for both kinds.
  lines_ = Multiline() ? BreakEditLines(Engine(), font_.font(), text_, wrap ? area.Width() : 0)
                       : std::vector<EditLine>{{0, text_.size(), text_.size()}};
  // A page is the number of whole lines that fit, at least one: 100 pixels at 16 a line make 6.
  vbar_.SetRange(static_cast<int>(lines_.size()), std::max(1, area.Height() / LineHeight()));
  ShowCaret();
  Redraw(hwnd_);
}

size_t Edit::PositionAt(POINT p) {
  const RECT area = TextArea();
  int row = Multiline() ? vbar_.pos() + (p.y - area.top) / LineHeight() : 0;
  // Division rounds toward zero, so a point just above the area would count as the first visible
  // row. Choosing the row before it lets a drag upwards scroll.
  if (p.y < area.top && Multiline()) row = vbar_.pos() - 1;
  row = std::clamp(row, 0, static_cast<int>(lines_.size()) - 1);
  return PositionInLine(lines_[row], p.x - area.left + scroll_x_);
}

// A character's left half gives the position before it, its right half the one after. With extents
// 10 and 20, x = 4 gives the line's start and x = 5 the next position. Whole keeps the result out
// of a CR LF or surrogate pair.
size_t Edit::PositionInLine(const EditLine& l, int x) {
  const base::StringView part = base::StringView(text_).substr(l.start, l.end - l.start);
  const std::vector<int> ext = Engine().PrefixExtents(font_.font(), part);
  for (size_t i = 0; i < ext.size(); ++i) {
    const int left = i ? ext[i - 1] : 0;
    if (x < (left + ext[i] + 1) / 2) return Whole(l.start + i);
  }
  return l.end;
}

void Edit::ShowCaret() {
  const RECT area = TextArea();
  if (Multiline()) {
    const int line = static_cast<int>(LineOfPosition(lines_, caret_));
    if (line < vbar_.pos())
      vbar_.ScrollTo(line);
    else if (line >= vbar_.pos() + vbar_.page())
      vbar_.ScrollTo(line - vbar_.page() + 1);
    return;
  }
  const int x = XOf(caret_);
  // Leaving the view jumps by a third of its width, so that typing does not scroll at every
  // character. In a view 90 wide, a caret at 100 with no scroll sets it to 40 and shows the caret
  // at 60.
  if (x < scroll_x_) scroll_x_ = std::max(0, x - area.Width() / 3);
  if (x > scroll_x_ + area.Width() - 1) scroll_x_ = x - area.Width() + area.Width() / 3;
}

void Edit::ScrollLines(int delta) {
  if (vbar_.ScrollTo(vbar_.pos() + delta)) {
    Redraw(hwnd_);
    NotifyCommand(hwnd_, EN_VSCROLL);
  }
}

// With nothing selected this inserts at the caret; with empty text it deletes the selection. The
// caret ends after the new text. Layout happens in Changed, so with `notify` false `lines_` would
// still describe the old text.
void Edit::ReplaceSelection(base::StringView with, bool notify) {
  const size_t start = SelStart();
  text_.replace(start, SelEnd() - start, with);
  caret_ = anchor_ = start + with.size();
  // The window text follows without coming back through WM_SETTEXT.
  DefWindowProc(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str()));
  if (notify) Changed();
}

void Edit::Changed() {
  caret_ = std::min(caret_, text_.size());
  anchor_ = std::min(anchor_, text_.size());
  // The lines are rebuilt before the parent is told, as its handler may query the edit at once.
  Relayout();
  NotifyCommand(hwnd_, EN_UPDATE);
  NotifyCommand(hwnd_, EN_CHANGE);
}

// A negative start collapses the selection at the caret, and a negative end means the end of the
// text, so 0 and -1 select everything. The view does not follow the caret; EM_SCROLLCARET does
// that.
void Edit::SetSel(intptr_t start, intptr_t end) {
  if (start < 0) {
    anchor_ = caret_;
  } else {
    const size_t n = text_.size();
    anchor_ = std::min(static_cast<size_t>(start), n);
    caret_ = end < 0 ? n : std::min(static_cast<size_t>(end), n);
  }
  Redraw(hwnd_);
}

}  // namespace vt::win::controls
