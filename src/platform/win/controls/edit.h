// "Edit": one line that scrolls sideways, or, with ES_MULTILINE, word-wrapped lines that
// scroll up and down (a scroll bar with WS_VSCROLL). Selection by mouse and keyboard, the
// clipboard (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A and WM_COPY, WM_CUT, WM_PASTE), and ES_READONLY,
// which refuses every change the user tries. The parent hears EN_SETFOCUS, EN_KILLFOCUS,
// EN_UPDATE and EN_CHANGE, EN_VSCROLL, and picks colours through WM_CTLCOLOREDIT (or
// WM_CTLCOLORSTATIC for a read-only or disabled edit, as on Windows).
// The class is shared by the files of the edit only.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/edit_lines.h"
#include "platform/win/controls/scroll_bar.h"

namespace vt::win::controls {

inline constexpr int kEditMargin = 2;
inline constexpr int kEditWheelLines = 3;

class Edit {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  // The clipboard messages and the EM_* messages.
  bool HandleEditMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);

  bool Multiline() const { return StyleOf(hwnd_) & ES_MULTILINE; }
  bool ReadOnly() const { return StyleOf(hwnd_) & ES_READONLY; }
  size_t SelStart() const { return std::min(caret_, anchor_); }
  size_t SelEnd() const { return std::max(caret_, anchor_); }

  // Enter belongs to an editable multi-line edit with ES_WANTRETURN; otherwise it presses
  // the dialog's default button, read-only text included.
  // Tab always moves on to the next control.
  LRESULT DialogCode(const MSG* msg) const;

  gdi::TextEngine& Engine() { return *gdi::DefaultTextEngine(); }
  int LineHeight() { return std::max(1, Engine().Metrics(font_.font()).height); }
  int Border() const { return (StyleOf(hwnd_) & WS_BORDER) ? 1 : 0; }

  // Where text goes, in client coordinates.
  RECT TextArea() const;

  void Relayout();

  int XOf(size_t pos) {
    const EditLine& l = lines_[LineOfPosition(lines_, pos)];
    return Engine().Width(font_.font(), base::StringView(text_).substr(l.start, pos - l.start));
  }

  // The caret position nearest a point in client coordinates.
  size_t PositionAt(POINT p);

  size_t PositionInLine(const EditLine& l, int x);

  // Scrolls so that the caret shows.
  void ShowCaret();

  void ScrollLines(int delta);

  void MoveCaret(size_t pos, bool extend);

  void MouseDown(LPARAM lparam);

  void MouseMove(LPARAM lparam);

  void KeyDown(UINT vk);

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

  void MoveLines(UINT vk, size_t line, bool extend);

  void Char(char16_t c);

  void Copy() {
    if (caret_ != anchor_)
      SetClipboardText(base::StringView(text_).substr(SelStart(), SelEnd() - SelStart()));
  }

  void Paste() {
    base::String clip = GetClipboardText();
    if (!Multiline()) clip = clip.substr(0, std::min(clip.find(u'\r'), clip.find(u'\n')));
    ReplaceSelection(clip, true);
  }

  void ReplaceSelection(base::StringView with, bool notify);

  void Changed();

  LRESULT GetSel(WPARAM wparam, LPARAM lparam) const {
    if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(SelStart());
    if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(SelEnd());
    return MAKELPARAM(std::min<size_t>(SelStart(), 0xFFFF), std::min<size_t>(SelEnd(), 0xFFFF));
  }

  void SetSel(intptr_t start, intptr_t end);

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

}  // namespace vt::win::controls
