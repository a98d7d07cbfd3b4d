// "Edit": one line that scrolls sideways, or, with ES_MULTILINE, word-wrapped lines that
// scroll up and down (a scroll bar with WS_VSCROLL). Selection by mouse and keyboard, the
// clipboard (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A and WM_COPY, WM_CUT, WM_PASTE), and ES_READONLY,
// which refuses every change the user tries. The parent hears EN_SETFOCUS, EN_KILLFOCUS,
// EN_UPDATE and EN_CHANGE, EN_VSCROLL, and picks colours through WM_CTLCOLOREDIT (or
// WM_CTLCOLORSTATIC for a read-only or disabled edit, as on Windows).
#include <algorithm>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/edit_lines.h"
#include "platform/win/controls/scroll_bar.h"

namespace vt::win::controls {

namespace {

constexpr int kMargin = 2;
constexpr int kWheelLines = 3;

bool Ctrl() {
  return GetKeyState(VK_CONTROL) < 0;
}
bool Shift() {
  return GetKeyState(VK_SHIFT) < 0;
}

class Edit {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    hwnd_ = hwnd;
    LRESULT result = 0;
    if (HandleNonClient(msg, &result)) return result;
    if (font_.Handle(hwnd, msg, wparam, lparam, &result)) {
      Relayout();
      return result;
    }
    switch (msg) {
      case WM_CREATE:
        text_ = GetWindowText(hwnd);
        Relayout();
        return 0;
      case WM_GETDLGCODE:
        return DialogCode(reinterpret_cast<const MSG*>(lparam));
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        Paint();
        return 0;
      case WM_SIZE:
        Relayout();
        return 0;
      case WM_SETTEXT:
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
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        return 0;
      case WM_MOUSEWHEEL:
        if (!Multiline()) return DefWindowProc(hwnd, msg, wparam, lparam);
        ScrollLines(-GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * kWheelLines);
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
      case WM_COPY:
        Copy();
        return 0;
      case WM_CUT:
        if (!ReadOnly()) Copy(), ReplaceSelection(u"", true);
        return 0;
      case WM_PASTE:
        if (!ReadOnly()) Paste();
        return 0;
      case WM_CLEAR:
        if (!ReadOnly()) ReplaceSelection(u"", true);
        return 0;
      case EM_GETSEL:
        return GetSel(wparam, lparam);
      case EM_SETSEL:
        SetSel(static_cast<intptr_t>(wparam), lparam);
        return 0;
      case EM_REPLACESEL:
        ReplaceSelection(lparam ? base::StringView(reinterpret_cast<const char16_t*>(lparam))
                                : base::StringView(),
                         true);
        return 0;
      case EM_SETREADONLY:
        SetWindowLongPtr(hwnd, GWL_STYLE,
                         wparam ? (StyleOf(hwnd) | ES_READONLY) : (StyleOf(hwnd) & ~ES_READONLY));
        Redraw(hwnd);
        return TRUE;
      case EM_GETLINECOUNT:
        return static_cast<LRESULT>(lines_.size());
      case EM_GETFIRSTVISIBLELINE:
        return Multiline() ? vbar_.pos() : 0;
      case EM_LINESCROLL:
        ScrollLines(static_cast<int>(lparam));
        return TRUE;
      case EM_SCROLLCARET:
        ShowCaret();
        Redraw(hwnd);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  bool Multiline() const { return StyleOf(hwnd_) & ES_MULTILINE; }
  bool ReadOnly() const { return StyleOf(hwnd_) & ES_READONLY; }
  size_t SelStart() const { return std::min(caret_, anchor_); }
  size_t SelEnd() const { return std::max(caret_, anchor_); }

  // Enter belongs to an editable multi-line edit with ES_WANTRETURN; otherwise it presses
  // the dialog's default button, read-only text included.
  // Tab always moves on to the next control.
  LRESULT DialogCode(const MSG* msg) const {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const bool enter = msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                       (msg->wParam == VK_RETURN || msg->wParam == u'\r');
    if (enter && Multiline() && (StyleOf(hwnd_) & ES_WANTRETURN) && !ReadOnly())
      code |= DLGC_WANTALLKEYS;
    return code;
  }

  gdi::TextEngine& Engine() { return *gdi::DefaultTextEngine(); }
  int LineHeight() { return std::max(1, Engine().Metrics(font_.font()).height); }
  int Border() const { return (StyleOf(hwnd_) & WS_BORDER) ? 1 : 0; }

  // Where text goes, in client coordinates.
  RECT TextArea() const {
    RECT r = ClientRect(hwnd_);
    const int b = Border();
    r = RECT{r.left + b + kMargin, r.top + b + 1, r.right - b - kMargin, r.bottom - b - 1};
    if (vbar_.Shown()) r.right = vbar_.area().left - kMargin;
    return r;
  }

  void Relayout() {
    if (!hwnd_) return;
    const RECT client = ClientRect(hwnd_);
    const int b = Border();
    const bool bar = Multiline() && (StyleOf(hwnd_) & WS_VSCROLL);
    vbar_.SetArea(bar ? RECT{client.right - b - gdi::GetSystemMetrics(gdi::SM_CXVSCROLL),
                             client.top + b, client.right - b, client.bottom - b}
                      : RECT{});
    const RECT area = TextArea();
    const bool wrap = Multiline() && !(StyleOf(hwnd_) & (WS_HSCROLL | ES_AUTOHSCROLL));
    lines_ = Multiline() ? BreakEditLines(Engine(), font_.font(), text_, wrap ? area.Width() : 0)
                         : std::vector<EditLine>{{0, text_.size(), text_.size()}};
    vbar_.SetRange(static_cast<int>(lines_.size()), std::max(1, area.Height() / LineHeight()));
    ShowCaret();
    Redraw(hwnd_);
  }

  int XOf(size_t pos) {
    const EditLine& l = lines_[LineOfPosition(lines_, pos)];
    return Engine().Width(font_.font(), base::StringView(text_).substr(l.start, pos - l.start));
  }

  // The caret position nearest a point in client coordinates.
  size_t PositionAt(POINT p) {
    const RECT area = TextArea();
    int row = Multiline() ? vbar_.pos() + (p.y - area.top) / LineHeight() : 0;
    if (p.y < area.top && Multiline()) row = vbar_.pos() - 1;
    row = std::clamp(row, 0, static_cast<int>(lines_.size()) - 1);
    return PositionInLine(lines_[row], p.x - area.left + scroll_x_);
  }

  size_t PositionInLine(const EditLine& l, int x) {
    const base::StringView part = base::StringView(text_).substr(l.start, l.end - l.start);
    const std::vector<int> ext = Engine().PrefixExtents(font_.font(), part);
    for (size_t i = 0; i < ext.size(); ++i) {
      const int left = i ? ext[i - 1] : 0;
      if (x < (left + ext[i] + 1) / 2) return Whole(l.start + i);
    }
    return l.end;
  }

  // Scrolls so that the caret shows.
  void ShowCaret() {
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
    if (x < scroll_x_) scroll_x_ = std::max(0, x - area.Width() / 3);
    if (x > scroll_x_ + area.Width() - 1) scroll_x_ = x - area.Width() + area.Width() / 3;
  }

  void ScrollLines(int delta) {
    if (vbar_.ScrollTo(vbar_.pos() + delta)) {
      Redraw(hwnd_);
      NotifyCommand(hwnd_, EN_VSCROLL);
    }
  }

  void MoveCaret(size_t pos, bool extend) {
    caret_ = std::min(pos, text_.size());
    if (!extend) anchor_ = caret_;
    ShowCaret();
    Redraw(hwnd_);
  }

  void MouseDown(LPARAM lparam) {
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    SetFocus(hwnd_);
    SetCapture(hwnd_);
    const int before = vbar_.pos();
    if (vbar_.Press(p)) {
      if (vbar_.pos() != before) NotifyCommand(hwnd_, EN_VSCROLL);
      Redraw(hwnd_);
      return;
    }
    MoveCaret(PositionAt(p), Shift());
  }

  void MouseMove(LPARAM lparam) {
    if (GetCapture() != hwnd_) return;
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (vbar_.dragging()) {
      if (vbar_.Drag(p)) ScrollLines(0), Redraw(hwnd_);
      return;
    }
    MoveCaret(PositionAt(p), true);
  }

  void KeyDown(UINT vk) {
    const bool extend = Shift();
    const size_t line = LineOfPosition(lines_, caret_);
    switch (vk) {
      case VK_LEFT:
        if (!extend && caret_ != anchor_) return MoveCaret(SelStart(), false);
        return MoveCaret(Before(caret_), extend);
      case VK_RIGHT:
        if (!extend && caret_ != anchor_) return MoveCaret(SelEnd(), false);
        return MoveCaret(After(caret_), extend);
      case VK_HOME:
        return MoveCaret(Ctrl() ? 0 : lines_[line].start, extend);
      case VK_END:
        return MoveCaret(Ctrl() ? text_.size() : lines_[line].end, extend);
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
        return MoveLines(vk, line, extend);
      case VK_DELETE:
        if (ReadOnly()) return;
        if (caret_ == anchor_) caret_ = After(caret_);
        return ReplaceSelection(u"", true);
    }
    if (!Ctrl()) return;
    switch (vk) {
      case 'A':
        anchor_ = 0;
        return MoveCaret(text_.size(), true);
      case 'C':
        return Copy();
      case 'X':
        return void(SendMessage(hwnd_, WM_CUT, 0, 0));
      case 'V':
        return void(SendMessage(hwnd_, WM_PASTE, 0, 0));
    }
  }

  // A line break (CR LF) and a surrogate pair are each one step: no key leaves half of one.
  bool StepIsTwo(size_t at) const {
    if (at + 1 >= text_.size()) return false;
    return (text_[at] == u'\r' && text_[at + 1] == u'\n') ||
           (base::IsHighSurrogate(text_[at]) && base::IsLowSurrogate(text_[at + 1]));
  }
  size_t Before(size_t pos) const {
    if (pos == 0) return 0;
    return pos >= 2 && StepIsTwo(pos - 2) ? pos - 2 : pos - 1;
  }
  size_t After(size_t pos) const {
    if (pos >= text_.size()) return text_.size();
    return StepIsTwo(pos) ? pos + 2 : pos + 1;
  }
  // A position inside a pair moves to the pair's start.
  size_t Whole(size_t pos) const { return pos > 0 && StepIsTwo(pos - 1) ? pos - 1 : pos; }

  void MoveLines(UINT vk, size_t line, bool extend) {
    if (!Multiline()) return;
    const int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : std::max(1, vbar_.page() - 1);
    const int dir = (vk == VK_UP || vk == VK_PRIOR) ? -1 : 1;
    const int target =
        std::clamp(static_cast<int>(line) + dir * step, 0, static_cast<int>(lines_.size()) - 1);
    MoveCaret(PositionInLine(lines_[target], XOf(caret_)), extend);
  }

  void Char(char16_t c) {
    if (c == u'\r') {
      if (Multiline() && (StyleOf(hwnd_) & ES_WANTRETURN) && !ReadOnly())
        ReplaceSelection(u"\r\n", true);
      return;
    }
    if (c == 8) {
      if (ReadOnly()) return;
      if (caret_ == anchor_) caret_ = Before(caret_);
      return ReplaceSelection(u"", true);
    }
    // Ctrl with a letter is a command, not text; AltGr (Ctrl and Alt) still types.
    if (c < 32 || (Ctrl() && GetKeyState(VK_MENU) >= 0) || ReadOnly()) return;
    ReplaceSelection(base::StringView(&c, 1), true);
  }

  void Copy() {
    if (caret_ != anchor_)
      SetClipboardText(base::StringView(text_).substr(SelStart(), SelEnd() - SelStart()));
  }

  void Paste() {
    base::String clip = GetClipboardText();
    if (!Multiline()) clip = clip.substr(0, std::min(clip.find(u'\r'), clip.find(u'\n')));
    ReplaceSelection(clip, true);
  }

  void ReplaceSelection(base::StringView with, bool notify) {
    const size_t start = SelStart();
    text_.replace(start, SelEnd() - start, with);
    caret_ = anchor_ = start + with.size();
    // The window text follows without coming back through WM_SETTEXT.
    DefWindowProc(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str()));
    if (notify) Changed();
  }

  void Changed() {
    caret_ = std::min(caret_, text_.size());
    anchor_ = std::min(anchor_, text_.size());
    Relayout();
    NotifyCommand(hwnd_, EN_UPDATE);
    NotifyCommand(hwnd_, EN_CHANGE);
  }

  LRESULT GetSel(WPARAM wparam, LPARAM lparam) const {
    if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(SelStart());
    if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(SelEnd());
    return MAKELPARAM(std::min<size_t>(SelStart(), 0xFFFF), std::min<size_t>(SelEnd(), 0xFFFF));
  }

  void SetSel(intptr_t start, intptr_t end) {
    if (start < 0) {
      anchor_ = caret_;
    } else {
      const size_t n = text_.size();
      anchor_ = std::min(static_cast<size_t>(start), n);
      caret_ = end < 0 ? n : std::min(static_cast<size_t>(end), n);
    }
    Redraw(hwnd_);
  }

  void Paint();
  void PaintLine(gdi::Canvas& c, const EditLine& l, int y, const RECT& area, gdi::ColorRef ink);

  HWND hwnd_ = nullptr;
  ControlFont font_;
  base::String text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  std::vector<EditLine> lines_{{0, 0, 0}};
  ScrollBar vbar_;
  int scroll_x_ = 0;  // one line: how far the text is scrolled left
};

void Edit::Paint() {
  PaintScope p(hwnd_, font_.font());
  if (!p.ok()) return;
  gdi::Canvas& c = p.canvas();
  const bool plain = ReadOnly() || !IsWindowEnabled(hwnd_);
  p.dc()->text_color = SysColor(IsWindowEnabled(hwnd_) ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_GRAYTEXT);
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(hwnd_))
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(p.dc()),
                                                 reinterpret_cast<LPARAM>(hwnd_)));
  const RECT client = ClientRect(hwnd_);
  c.FillRect(client, brush ? BrushColor(brush) : SysColor(plain ? gdi::COLOR_BTNFACE : gdi::COLOR_WINDOW));
  if (Border())
    DrawFlatFrame(c, client, SysColor(HasFocus(hwnd_) ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_BTNSHADOW));
  vbar_.Paint(c);
  const RECT area = TextArea();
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
  c.TextOut(x, y, line);
  const size_t from = std::max(SelStart(), l.start), to = std::min(SelEnd(), l.end);
  const bool selected = (HasFocus(hwnd_) || (StyleOf(hwnd_) & ES_NOHIDESEL)) && from < to;
  if (!selected) return;
  const int left = x + XOf(from), right = x + XOf(to);
  const int h = LineHeight();
  c.FillRect(RECT{left, y, right, y + h}, SysColor(gdi::COLOR_HIGHLIGHT));
  c.font().color = SysColor(gdi::COLOR_HIGHLIGHTTEXT);
  c.TextOut(left, y, line.substr(from - l.start, to - from));
}

}  // namespace

WNDPROC MakeEditProc() {
  auto control = std::make_shared<Edit>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
