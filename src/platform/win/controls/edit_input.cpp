// The edit's mouse, keys and characters.
#include "platform/win/controls/edit.h"

#include <algorithm>

namespace vt::win::controls {

namespace {

// GetKeyState sets the high bit of a short while the key is down, which makes the value negative.
bool Ctrl() {
  return GetKeyState(VK_CONTROL) < 0;
}
bool Shift() {
  return GetKeyState(VK_SHIFT) < 0;
}

}  // namespace

// The anchor stays put when extending, so the selection runs from it to the caret; otherwise both
// meet and nothing is selected.
void Edit::MoveCaret(size_t pos, bool extend) {
  caret_ = std::min(pos, text_.size());
  if (!extend) anchor_ = caret_;
  ShowCaret();
  Redraw(hwnd_);
}

void Edit::MouseDown(LPARAM lparam) {
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  SetFocus(hwnd_);
  // The capture keeps the moves coming when the drag leaves the window, for both the bar and a
  // text selection.
  SetCapture(hwnd_);
  const int before = vbar_.pos();
  if (vbar_.Press(p)) {
    if (vbar_.pos() != before) NotifyCommand(hwnd_, EN_VSCROLL);
    Redraw(hwnd_);
    return;
  }
  MoveCaret(PositionAt(p), Shift());
}

void Edit::MouseMove(LPARAM lparam) {
  // Without the capture no press began here, so a passing pointer selects nothing.
  if (GetCapture() != hwnd_) return;
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (vbar_.dragging()) {
    if (vbar_.Drag(p)) {
      Redraw(hwnd_);
      NotifyCommand(hwnd_, EN_VSCROLL);
    }
    return;
  }
  MoveCaret(PositionAt(p), true);
}

void Edit::KeyDown(UINT vk) {
  const bool extend = Shift();
  const size_t line = LineOfPosition(lines_, caret_);
  switch (vk) {
    case VK_LEFT:
      // With a selection, a plain arrow only collapses it to that side: from 3 to 7, Left lands on
      // 3 and Right on 7.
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
      // Moving the caret alone selects the next step, which the replacement then removes, a CR LF
      // as a whole. At the end of the text the selection stays empty.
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
      // Cut and paste go through their messages, where the read-only check is made.
      return void(SendMessage(hwnd_, WM_CUT, 0, 0));
    case 'V':
      return void(SendMessage(hwnd_, WM_PASTE, 0, 0));
  }
}

// Keeps the caret's pixel offset, not its character index, from line to line. A page of 10 moves 9
// lines, so one stays in view as context; the target stops at the first or last line.
void Edit::MoveLines(UINT vk, size_t line, bool extend) {
  if (!Multiline()) return;
  const int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : std::max(1, vbar_.page() - 1);
  const int dir = (vk == VK_UP || vk == VK_PRIOR) ? -1 : 1;
  const int target =
      std::clamp(static_cast<int>(line) + dir * step, 0, static_cast<int>(lines_.size()) - 1);
  MoveCaret(PositionInLine(lines_[target], XOf(caret_)), extend);
}

void Edit::Char(char16_t c) {
  if (c == u'\r') {
    if (Multiline() && (StyleOf(hwnd_) & ES_WANTRETURN) && !ReadOnly())
      ReplaceSelection(u"\r\n", true);
    return;
  }
  // Backspace is a control character, so it must be handled before the filter below drops those
  // under 32.
  if (c == 8) {
    if (ReadOnly()) return;
    if (caret_ == anchor_) caret_ = Before(caret_);
    return ReplaceSelection(u"", true);
  }
  // Ctrl with a letter is a command, not text; AltGr (Ctrl and Alt) still types.
  if (c < 32 || (Ctrl() && GetKeyState(VK_MENU) >= 0) || ReadOnly()) return;
  ReplaceSelection(base::StringView(&c, 1), true);
}

}  // namespace vt::win::controls
