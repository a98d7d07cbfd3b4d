// The text, selection, undo and clipboard rules of the direct edit, apart from its window so
// that key and mouse sequences can be played against it.
//
// The selection properties carry the caret as well. With no selection (SelText empty) SelStart
// is 0 and SelLength is the caret index. With a selection, SelLength units from SelStart are
// selected and the caret shows at their end, or at SelStart when the selection was dragged
// leftward (CaretAtStart). Indices count UTF-16 units; no edit leaves half a surrogate pair.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/text.h"

namespace vt::direct {

class TEditModel {
 public:
  const base::String& Text() const { return text_; }
  // Cuts to MaxLength, keeps the caret inside the text and fires OnChange when it changed.
  void SetText(base::StringView text);
  int SelStart() const { return sel_start_; }
  int SelLength() const { return sel_length_; }
  const base::String& SelText() const { return sel_text_; }
  bool CaretAtStart() const { return caret_at_start_; }
  bool HasSelection() const { return !sel_text_.empty(); }
  void SetSelStart(int value) { sel_start_ = value; }
  void SetSelLength(int value) { sel_length_ = value; }
  void SetSelText(base::StringView value) { sel_text_ = value; }
  const base::String& UndoText() const { return undo_text_; }

  // Where the caret shows.
  int Caret() const;
  // Drops any selection and puts the caret at `index`, clamped to the text.
  void SetCaret(int index);
  void SelectAll();
  void ClearSelection();

  // A character message; answers whether the edit must redraw. `ctrl_only` tells whether the
  // shift state is exactly Ctrl (Ctrl+C copies and Ctrl+A selects everything only then).
  bool Char(char16_t code, bool ctrl_only);
  // A key-down (virtual-key code): the arrows step, Home and End go to either end, Delete
  // deletes. Answers whether the edit must redraw.
  bool Key(unsigned vk);
  void Copy() const;
  void Cut();
  bool Paste();
  bool Undo();

  // The mouse. `pos` is the text position under x; `focused` whether the edit had the focus.
  void Press(bool left, int x, int pos, bool focused);
  // A move with the left button held; answers whether the selection changed.
  bool Drag(int x, int pos);
  // Double click: selects everything; answers whether that changed anything.
  bool SelectAllOnDoubleClick();
  // Focus loss drops a selection.
  void DropSelection();

  bool only_read = false;
  bool only_number = false;
  int max_length = 0;
  char16_t password_char = 0;
  std::function<void()> on_change;
  std::function<base::String()> get_clipboard;
  std::function<void(base::StringView)> set_clipboard;

 private:
  void Insert(base::StringView s);
  bool Backspace();
  bool DeleteRight();
  bool Step(int direction);
  bool Jump(int index);
  void Collapse();
  void ClampCaret();
  int Length() const { return static_cast<int>(text_.size()); }

  base::String text_, sel_text_, undo_text_;
  int sel_start_ = 0;
  int sel_length_ = 0;
  bool caret_at_start_ = false;
  int drag_anchor_x_ = -1;
  int down_sel_start_ = 0;
  int down_sel_length_ = 0;
};

// The text position under a point `w` pixels right of the text's start: the text end when the
// whole text is narrower, else the most characters whose width fits (never half a pair).
// `extents` are the text's prefix extents (extents[i] the width of text[0..i]).
int TextPositionFromX(base::StringView text, int w, const std::vector<int>& extents);
// The same for password glyphs `pitch` pixels apart.
int GlyphPositionFromX(int length, int w, int pitch);

}  // namespace vt::direct
