/*
 * Holds the edit's text and turns characters, keys and mouse moves into changes of it. Text
 * changes pass through SetText, which cuts to the maximum length, refits the caret or selection
 * and then fires on_change. Since an empty sel_text_ gives sel_length_ the meaning of a caret
 * index, the methods settle the selection first and only then read sel_length_ as the caret. Undo
 * holds one earlier text.
 */
#include "ui/direct/edit_model.h"

#include <algorithm>

#include "platform/win/win_constants.h"

namespace vt::direct {

namespace {

bool IsNumberChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'.';
}

// C0 codes, DEL (what Ctrl+Backspace types) and the C1 codes: no text, and no file name holds
// them.
bool IsControlChar(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Moves an index off the middle of a surrogate pair, towards the start.
int PairStart(base::StringView s, int i) {
  i = std::clamp(i, 0, static_cast<int>(s.size()));
  // With a pair at units 2 and 3, index 3 becomes 2. Either end of the text is left as it is.
  if (i > 0 && i < static_cast<int>(s.size()) && base::IsLowSurrogate(s[i]) &&
      base::IsHighSurrogate(s[i - 1]))
    return i - 1;
  return i;
}

// The number of units of the character that ends at (direction -1) or starts at (+1) `i`.
int UnitsAt(base::StringView s, int i, int direction) {
  const int n = static_cast<int>(s.size());
  if (direction < 0)
    return i >= 2 && base::IsLowSurrogate(s[i - 1]) && base::IsHighSurrogate(s[i - 2]) ? 2 : 1;
  return i + 1 < n && base::IsHighSurrogate(s[i]) && base::IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

}  // namespace

void TEditModel::SetText(base::StringView text) {
  // With a limit of 3 and a pair at units 2 and 3, the cut falls at 2, so the result may be one
  // unit shorter than the limit.
  if (max_length > 0 && static_cast<int>(text.size()) > max_length)
    text = text.substr(0, static_cast<size_t>(PairStart(text, max_length)));
  if (text == text_) return;
  text_ = text;
  ClampCaret();
  if (on_change) on_change();
}

void TEditModel::ClampCaret() {
  if (!HasSelection()) {
    sel_start_ = 0;
    sel_length_ = PairStart(text_, sel_length_);
    return;
  }
  sel_start_ = std::clamp(sel_start_, 0, Length());
  sel_length_ = std::clamp(sel_length_, 0, Length() - sel_start_);
  // The selected text is cut again from the new text, so it matches the clamped range; if nothing
  // is left, the fields go back to meaning a caret.
  sel_text_ = text_.substr(static_cast<size_t>(sel_start_), static_cast<size_t>(sel_length_));
  if (sel_text_.empty()) SetCaret(sel_start_);
}

int TEditModel::Caret() const {
  return HasSelection() && caret_at_start_ ? sel_start_ : sel_start_ + sel_length_;
}

void TEditModel::SetCaret(int index) {
  sel_text_.clear();
  sel_start_ = 0;
  sel_length_ = PairStart(text_, index);
  caret_at_start_ = false;
}

void TEditModel::SelectAll() {
  if (text_.empty()) return;
  sel_text_ = text_;
  sel_start_ = 0;
  sel_length_ = Length();
}

void TEditModel::ClearSelection() {
  if (only_read || !HasSelection()) return;
  undo_text_ = text_;
  base::String rest = text_;
  rest.erase(static_cast<size_t>(std::clamp(sel_start_, 0, Length())),
             static_cast<size_t>(std::max(sel_length_, 0)));
  // The start is saved because SetText, run with sel_text_ empty, resets sel_start_ to 0 and
  // treats sel_length_ as a caret.
  const int start = sel_start_;
  sel_text_.clear();
  SetText(rest);
  SetCaret(start);
}

void TEditModel::Collapse() {
  if (HasSelection()) SetCaret(Caret());
}

void TEditModel::Insert(base::StringView s) {
  ClearSelection();
  // With no selection sel_start_ is 0, so the sum is the caret index.
  const int at = std::clamp(sel_start_ + sel_length_, 0, Length());
  base::String next = text_;
  next.insert(static_cast<size_t>(at), s);
  SetText(next);
  // When the limit cuts, the tail is lost and not the new text: "xy" put at 2 into "abcde" with a
  // limit of 5 gives "abxyc" and caret 4.
  SetCaret(at + static_cast<int>(s.size()));
}

bool TEditModel::Char(char16_t code, bool ctrl_only) {
  // Ctrl with a letter arrives as the letter's place in the alphabet: 3 is C, 22 V, 24 X and 26 Z.
  // Backspace is 8.
  switch (code) {
    case 1:  // Ctrl+A: everything, as the box's "Select All" does
      if (!ctrl_only || text_.empty() || sel_text_ == text_) return false;
      SelectAll();
      caret_at_start_ = false;
      return true;
    case 3:
      if (ctrl_only) Copy();
      return false;
    case 8:
      return !only_read && Backspace();
    case 22:
      return Paste();
    case 24:
      if (only_read) return false;
      Cut();
      return true;
    case 26:
      return Undo();
    default:
      break;
  }
  // Enter, Escape, Ctrl+Backspace and every other control code are not text.
  if (IsControlChar(code) || only_read) return false;
  if (only_number && !IsNumberChar(code)) return false;
  Insert(base::StringView(&code, 1));
  return true;
}

bool TEditModel::Backspace() {
  if (HasSelection()) {
    ClearSelection();
    return true;
  }
  const int caret = sel_length_;
  if (caret <= 0) return false;
  const int units = UnitsAt(text_, caret, -1);
  base::String next = text_;
  next.erase(static_cast<size_t>(caret - units), static_cast<size_t>(units));
  // The caret moves before the text shrinks, so an on_change handler already finds it in its new
  // place.
  SetCaret(caret - units);
  SetText(next);
  return true;
}

bool TEditModel::DeleteRight() {
  if (only_read || text_.empty()) return false;
  if (HasSelection()) {
    ClearSelection();
    return true;
  }
  const int caret = sel_length_;
  if (caret >= Length()) return false;
  undo_text_ = text_;
  base::String next = text_;
  next.erase(static_cast<size_t>(caret), static_cast<size_t>(UnitsAt(text_, caret, 1)));
  SetText(next);
  return true;
}

bool TEditModel::Step(int direction) {
  // At either end of the text nothing moves, but a selection that was dropped still needs a
  // redraw.
  const bool had = HasSelection();
  Collapse();
  const int caret = sel_length_;
  if (direction < 0 && caret > 0) {
    SetCaret(caret - UnitsAt(text_, caret, -1));
    return true;
  }
  if (direction > 0 && caret < Length()) {
    SetCaret(caret + UnitsAt(text_, caret, 1));
    return true;
  }
  return had;
}

bool TEditModel::Jump(int index) {
  if (!HasSelection() && sel_length_ == index) return false;
  SetCaret(index);
  return true;
}

bool TEditModel::Key(unsigned vk) {
  switch (vk) {
    case win::VK_LEFT:
    case win::VK_UP:
      return Step(-1);
    case win::VK_RIGHT:
    case win::VK_DOWN:
      return Step(1);
    case win::VK_DELETE:
      return DeleteRight();
    case win::VK_HOME:
      return Jump(0);
    case win::VK_END:
      return Jump(Length());
    default:
      return false;
  }
}

void TEditModel::Copy() const {
  if (sel_text_.empty() || !set_clipboard) return;
  // A password copies as asterisks of the same length, so the clipboard never receives the hidden
  // text.
  if (password_char != 0)
    set_clipboard(base::String(sel_text_.size(), u'*'));
  else
    set_clipboard(sel_text_);
}

void TEditModel::Cut() {
  Copy();
  ClearSelection();
}

bool TEditModel::Paste() {
  if (only_read || !get_clipboard) return false;
  // Control characters are no more pasted than typed.
  base::String clip = get_clipboard();
  std::erase_if(clip, IsControlChar);
  if (clip.empty()) return false;
  // One unfit character refuses the whole paste. Line breaks are gone by now, so "12" with a
  // trailing break still goes in.
  if (only_number && !std::all_of(clip.begin(), clip.end(), IsNumberChar)) return false;
  const base::String before = text_;
  Insert(clip);
  // Insert stores an undo text only when it replaces a selection, so the text from before the
  // paste is set here for both cases.
  undo_text_ = before;
  return true;
}

bool TEditModel::Undo() {
  if (only_read) return false;
  const base::String old = text_;
  const int caret = Caret();
  sel_text_.clear();
  SetText(undo_text_);
  // The two texts change places, so a second Undo brings back what the first one took away.
  undo_text_ = old;
  SetCaret(std::min(caret, Length()));
  return true;
}

void TEditModel::Press(bool left, int x, int pos, bool focused) {
  caret_at_start_ = false;
  if (left) {
    drag_anchor_x_ = x;
    SetCaret(text_.empty() ? 0 : pos);
    // A click at or past the end of an edit without the focus selects everything.
    if (!text_.empty() && pos >= Length() && !focused) SelectAll();
  }
  // Drag measures from these values and not from the live selection, which it changes with each
  // move.
  down_sel_start_ = sel_start_;
  down_sel_length_ = sel_length_;
}

bool TEditModel::Drag(int x, int pos) {
  // Moves of up to 9 pixels from the press count as a click; -1 means that no press has set an
  // anchor.
  if (drag_anchor_x_ == -1 || std::abs(x - drag_anchor_x_) <= 9) return false;
  const bool leftward = drag_anchor_x_ >= x;
  pos = PairStart(text_, pos);
  int start = 0, length = 0;
  // In "abcdef" pressed at 2, down_sel_length_ is 2. Dragging right to 5 gives start 2 and length
  // 3, "cde"; dragging left to 0 gives start 0 and length 2, "ab", with the caret at its start.
  if (pos >= Length() || !leftward) {
    start = down_sel_start_ + down_sel_length_;
    length = std::min(pos, Length()) - down_sel_length_;
  } else {
    start = down_sel_start_ + pos;
    length = down_sel_length_ - pos;
  }
  start = std::clamp(start, 0, Length());
  length = std::clamp(length, 0, Length() - start);
  // An empty range must go through SetCaret, because without selected text sel_start_ has to be 0
  // and sel_length_ the caret.
  if (length == 0) {
    SetCaret(start);
    return true;
  }
  sel_start_ = start;
  sel_length_ = length;
  sel_text_ = text_.substr(static_cast<size_t>(start), static_cast<size_t>(length));
  caret_at_start_ = leftward;
  return true;
}

bool TEditModel::SelectAllOnDoubleClick() {
  if (text_.empty() || sel_text_ == text_) return false;
  SelectAll();
  return true;
}

void TEditModel::DropSelection() {
  if (!HasSelection()) return;
  sel_text_.clear();
  sel_start_ = 0;
  sel_length_ = 0;
  caret_at_start_ = false;
}

int TextPositionFromX(base::StringView text, int w, const std::vector<int>& extents) {
  const int n = static_cast<int>(std::min(text.size(), extents.size()));
  if (n == 0 || extents[static_cast<size_t>(n) - 1] < w) return n;
  int best = 0;
  for (int k = 1; k <= n; ++k) {
    // A position after a high surrogate would split a pair, so it is passed over.
    if (k < n && base::IsHighSurrogate(text[k - 1])) continue;
    // With extents 10, 20 and 30 and w 25, the loop stops at the third and answers 2.
    if (extents[static_cast<size_t>(k) - 1] > w) break;
    best = k;
  }
  return best;
}

int GlyphPositionFromX(int length, int w, int pitch) {
  // With 5 glyphs 8 pixels apart, w 20 gives 2, and a w beyond 40 gives the end. A pitch of zero
  // also gives the end and avoids the division.
  if (pitch <= 0 || length * pitch < w) return length;
  return std::max(0, w / pitch);
}

}  // namespace vt::direct
