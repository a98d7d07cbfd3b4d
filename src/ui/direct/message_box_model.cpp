/*
 * Computes where the parts of the message box go and tracks how the user answers it, without
 * touching a window. `LayoutMessageBox` sizes the box from the skin and the text, holds it to the
 * limit and then places the buttons by the final size. `TMessageBoxState` takes that layout in
 * `Start`, follows the pointer in `Move`, and answers presses, releases and keys with an outcome
 * for the caller to carry out. A press acts on the part that the last move made hot, so moves must
 * be passed on too.
 */
#include "ui/direct/message_box_model.h"

#include <algorithm>

#include "platform/win/win_constants.h"

namespace vt::direct {

bool IsYesNo(TMessageButtons buttons) {
  // The set must match exactly; Yes and No together with a further button does not count.
  return buttons == TMessageButtons{TMessageButton::mbYes, TMessageButton::mbNo};
}

namespace {

// A box held to the work area's width: the rows the message needs at the width left for it
// (one more, for what word breaks leave at the ends of lines), and the height they take.
void KeepToLimit(const TMessageBoxSkin& skin, gdi::Size text, gdi::Size limit,
                 TMessageBoxLayout& out) {
  const int aw = skin.alpha_width;
  // A limit of zero or less means no limit on that axis.
  if (limit.cx > 0 && out.width > limit.cx) {
    // The skin's own size wins over the limit, as the form image is not drawn smaller than it is.
    out.width = std::max(limit.cx, skin.form.cx);
    // A quarter of the strip is one icon, with the gap of 2 that `BuildMessage` leaves before the
    // text. Without a strip the text is inset by the caption height.
    const int icon = skin.msg_strip.cx > 0 ? skin.msg_strip.cx / 4 + 2 : skin.caption_height;
    const int room = std::max(1, out.width - 2 * aw - 8 - icon);
    // Rounds up and adds the spare row: a text 1000 wide with room for 300 needs 4 rows and gets
    // 5.
    out.rows = std::max(3, (text.cx + room - 1) / room + 1);
    const int needed = 2 * aw + skin.caption_height + 4 + text.cy / 2 + out.rows * (text.cy + 2) +
                       8 + skin.btn_frame.cy + 10;
    out.height = std::max(out.height, needed);
  }
  // Tested second, because the added rows above may have made the box too tall.
  if (limit.cy > 0 && out.height > limit.cy) {
    out.height = std::max(limit.cy, skin.form.cy);
    // Only the rows that fit above the buttons; the last one ends in an ellipsis.
    const int room =
        out.height - 2 * aw - skin.caption_height - 4 - text.cy / 2 - 8 - skin.btn_frame.cy - 10;
    // With 50 pixels of room and a 14 pixel font, 50 / 16 leaves 3 rows.
    out.rows = std::clamp(room / (text.cy + 2), 1, out.rows);
  }
}

}  // namespace

TMessageBoxLayout LayoutMessageBox(const TMessageBoxSkin& skin, gdi::Size text,
                                   TMessageButtons buttons, gdi::Size limit) {
  TMessageBoxLayout out;
  const int aw = skin.alpha_width;
  // A third of the text's width is allowed for, since a widened box has three rows. A 128 wide
  // strip, a 600 wide text and a margin of 8 give 128 + 200 + 16 + 10 = 354.
  out.width = std::max(skin.msg_strip.cx + text.cx / 3 + 2 * aw + 10, skin.form.cx);
  out.height = std::max(skin.msg_strip.cy + 3 * text.cy + 2 * aw + 10, skin.form.cy);
  // Decided before the limit is applied, so the row count starts at three even if the box is
  // narrowed again.
  out.widened = out.width != skin.form.cx;
  out.rows = out.widened ? 3 : skin.msg_row_count;
  KeepToLimit(skin, text, limit, out);
  const int close_right = out.width - aw - skin.btn_close_left;
  out.close = {close_right - skin.close_frame.cx, aw, close_right, aw + skin.close_frame.cy};
  const int bw = skin.btn_frame.cx;
  const int bottom = out.height - aw - 10;
  const int top = bottom - skin.btn_frame.cy;
  if (IsYesNo(buttons)) {
    // Yes stands on the left, and the pair is centred with a gap of 4. In a 320 wide box with 75
    // wide buttons, Yes covers 83 to 158 and No 162 to 237.
    const int yes = (out.width - 2 * bw - 4) / 2;
    out.second = {yes, top, yes + bw, bottom};
    out.first = {yes + bw + 4, top, yes + 2 * bw + 4, bottom};
  } else if (buttons.Contains(TMessageButton::mbOK)) {
    const int ok = (out.width - bw) / 2;
    out.first = {ok, top, ok + bw, bottom};
  }
  return out;
}

void TMessageBoxState::Start(const TMessageBoxLayout& layout, TMessageButtons buttons) {
  layout_ = layout;
  buttons_ = buttons;
  parts_ = {};
  // The answer if the box is closed without one of its own controls or keys.
  result_ = IsYesNo(buttons) ? classlib::mrNo : classlib::mrOk;
  // Yes has the focus when it is there, so Return accepts.
  if (HasButton(kSecond))
    parts_[kSecond].focused = true;
  else if (HasButton(kFirst))
    parts_[kFirst].focused = true;
}

bool TMessageBoxState::HasButton(Part part) const {
  return RectOf(part).left != -1;
}

const gdi::Rect& TMessageBoxState::RectOf(Part part) const {
  return part == kClose ? layout_.close : part == kFirst ? layout_.first : layout_.second;
}

TMessageBoxState::Outcome TMessageBoxState::Move(gdi::Point p, bool left_held) {
  // Read before the flags change. A button held down keeps this true after the pointer has left
  // it, so pulling away from a button does not drag the box.
  const bool busy = std::any_of(parts_.begin(), parts_.end(),
                                [](const TPartState& s) { return s.hot || s.down; });
  bool changed = false;
  for (Part part : {kClose, kFirst, kSecond}) {
    if (!HasButton(part)) continue;
    const bool inside = RectOf(part).Contains(p);
    if (inside == parts_[part].hot) continue;
    parts_[part].hot = inside;
    changed = true;
    if (inside) break;
  }
  // Only a press on the body and a move drag the box; hovering moves nothing.
  if (left_held && !busy) return Outcome::kDrag;
  return changed ? Outcome::kRedraw : Outcome::kNone;
}

void TMessageBoxState::Focus(Part part) {
  parts_[kFirst].focused = part == kFirst;
  parts_[kSecond].focused = part == kSecond;
}

TMessageBoxState::Outcome TMessageBoxState::Press() {
  for (Part part : {kClose, kFirst, kSecond}) {
    if (!parts_[part].hot) continue;
    parts_[part].down = true;
    // The close button takes no focus.
    if (part != kClose) Focus(part);
    return Outcome::kRedraw;
  }
  return Outcome::kNone;
}

TMessageBoxState::Outcome TMessageBoxState::Release() {
  // A click needs the press and the release on the same part. Sliding off first cancels it, and
  // the code below just lifts the button.
  const auto clicked = [this](Part part) { return parts_[part].down && parts_[part].hot; };
  if (clicked(kClose)) return CloseWith(classlib::mrOk);
  if (clicked(kFirst)) return CloseWith(IsYesNo(buttons_) ? classlib::mrNo : classlib::mrOk);
  if (clicked(kSecond)) return CloseWith(classlib::mrYes);
  bool changed = false;
  for (TPartState& s : parts_) {
    changed = changed || s.down;
    s.down = false;
  }
  return changed ? Outcome::kRedraw : Outcome::kNone;
}

TMessageBoxState::Outcome TMessageBoxState::Key(unsigned vk) {
  switch (vk) {
    case win::VK_ESCAPE:
      // Escape answers Ok in a Yes and No box as well, like the close button.
      return CloseWith(classlib::mrOk);
    case win::VK_RETURN:
      if (parts_[kFirst].focused)
        return CloseWith(IsYesNo(buttons_) ? classlib::mrNo : classlib::mrOk);
      if (parts_[kSecond].focused) return CloseWith(classlib::mrYes);
      return CloseWith(result_);
    case win::VK_LEFT:
    case win::VK_UP:
    case win::VK_RIGHT:
    case win::VK_DOWN:
      if (!IsYesNo(buttons_)) return Outcome::kNone;
      // With two buttons each arrow key means the other one, whatever its direction.
      Focus(parts_[kFirst].focused ? kSecond : kFirst);
      return Outcome::kRedraw;
    default:
      return Outcome::kNone;
  }
}

TMessageBoxState::Outcome TMessageBoxState::CloseWith(int result) {
  result_ = result;
  // The focus goes too, so `Start` must run before the state is used for another box.
  parts_ = {};
  return Outcome::kClose;
}

}  // namespace vt::direct
