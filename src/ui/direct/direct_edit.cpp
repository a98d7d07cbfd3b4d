/*
 * Feeds keys, mouse events and clipboard requests into the edit model, which holds the text, caret
 * and selection, and asks for a redraw afterwards. WndProc picks out the focus, input-method and
 * pointer messages and runs the base class before or after its own work, as each case needs.
 * Redraw sends the request to the owner's handler or to the direct form. A running blink timer
 * marks an editing session, and popup_open_ keeps that session going while the context menu is up.
 */
#include "ui/direct/direct_edit.h"

#include "classlib/application.h"
#include "platform/win/window.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/skin/png_imaging.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using classlib::TMouseButton;
using classlib::TShiftState;
using classlib::TShiftStateItem;

TVellDirectEdit::TVellDirectEdit(TComponent* owner)
    : TVellDirectParentControl(owner),
      img_edit_(std::make_unique<TPngImage>()),
      img_input_(std::make_unique<TPngImage>()),
      img_password_(std::make_unique<TPngImage>()),
      selection_image_(std::make_unique<TPngImage>()) {
  SetBounds(Left(), Top(), 100, 25);
  SetTabStop(true);
  SetCursor(classlib::crIBeam);
  auto style = ControlStyle();
  style.Exclude(classlib::TControlStyleItem::csAcceptsControls);
  SetControlStyle(style);
  // The callbacks capture this; model_ is a member, so they go when the edit goes.
  model_.on_change = [this] {
    if (OnChange) OnChange(this);
  };
  model_.get_clipboard = [] { return win::GetClipboardText(); };
  model_.set_clipboard = [](base::StringView text) { win::SetClipboardText(text); };
  // The timer stays null while designing, so its users test the pointer first.
  if (!Designing()) {
    blink_timer_ = new classlib::TTimer(this);
    blink_timer_->SetEnabled(false);
    blink_timer_->SetInterval(500);
    blink_timer_->SetOnTimer([this](classlib::TObject*) { Blink(); });
  }
}

TVellDirectEdit::~TVellDirectEdit() {
  // A menu still open must not report its close to a freed edit.
  if (popup_menu_ && popup_open_) popup_menu_->OnMenuClose = nullptr;
}

void TVellDirectEdit::SetSelStart(int value) {
  if (value == model_.SelStart()) return;
  model_.SetSelStart(value);
  Redraw();
}

void TVellDirectEdit::SetSelLength(int value) {
  if (value == model_.SelLength()) return;
  model_.SetSelLength(value);
  Redraw();
}

void TVellDirectEdit::SetSelColor(uint32_t value) {
  if (value == sel_color_) return;
  sel_color_ = value;
  Redraw();
}

void TVellDirectEdit::SetBoxoffset(int value) {
  if (value == box_offset_) return;
  box_offset_ = value;
  Redraw();
}

void TVellDirectEdit::SetPasswordChar(char16_t value) {
  if (value == model_.password_char) return;
  model_.password_char = value;
  Redraw();
}

void TVellDirectEdit::SetImageList(classlib::TImageList* list) {
  if (list == image_list_) return;
  image_list_ = list;
  if (list) list->FreeNotification(this);
  Redraw();
}

// A menu of another owner tells the edit when it goes, so the edit never pops up a freed one.
void TVellDirectEdit::SetPopupMenu(skin::TVellPopupMenu* menu) {
  if (menu == popup_menu_) return;
  if (popup_menu_) popup_menu_->RemoveFreeNotification(this);
  popup_menu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TVellDirectEdit::SetImgEdit(const TPngImage* png) {
  AssignOwnedPng(img_edit_, png);
}
void TVellDirectEdit::SetImgInput(const TPngImage* png) {
  AssignOwnedPng(img_input_, png);
}
void TVellDirectEdit::SetImgPassWord(const TPngImage* png) {
  AssignOwnedPng(img_password_, png);
}

void TVellDirectEdit::Notification(TComponent* component, classlib::TOperation operation) {
  TVellDirectParentControl::Notification(component, operation);
  if (operation != classlib::TOperation::opRemove) return;
  if (component == image_list_) image_list_ = nullptr;
  if (component == popup_menu_) popup_menu_ = nullptr;
}

// SetSelColor only stores the colour; the opaque 10 by 10 picture takes it on when this runs.
void TVellDirectEdit::RebuildSelectionImage() {
  selection_image_ = skin::CreateSolidPng(10, 10, sel_color_, 255);
}

void TVellDirectEdit::CutToClipboard() {
  model_.Cut();
  Redraw();
}

void TVellDirectEdit::PasteFromClipboard() {
  if (model_.Paste()) Redraw();
}

void TVellDirectEdit::ClearSelection() {
  if (!model_.HasSelection() || model_.only_read) return;
  model_.ClearSelection();
  Redraw();
}

// A set OnNeedRepaint takes the request whole, even before loading. Without it the form is asked
// only once the edit is loaded, so property setters that run earlier draw nothing.
void TVellDirectEdit::Redraw() {
  if (Designing()) return;
  if (OnNeedRepaint) {
    OnNeedRepaint(this);
  } else if (DirectForm() && loaded_) {
    DirectForm()->DrawParentControl(this);
  }
}

// Needs both a password character and a glyph picture. A character without a picture gives false
// here, and the mouse handlers test for that case themselves.
bool TVellDirectEdit::PasswordMode() const {
  return model_.password_char != 0 && !IsEmptyPng(img_password_.get());
}

// The 2 is the gap between glyphs: a picture 8 wide gives a pitch of 10, so three characters take
// 30.
int TVellDirectEdit::GlyphPitch() const {
  return img_password_->Width() + 2;
}

// Where the text starts, in control coordinates.
int TVellDirectEdit::TextLeft() const {
  // With an offset of 4 and an image list 16 wide the text starts at 22; without the list it
  // starts at 6.
  return box_offset_ + 2 + (image_list_ ? image_list_->Width() : 0);
}

std::vector<int> TVellDirectEdit::TextExtents() const {
  TBitmap scratch;
  scratch.Canvas().font() = Font()->Gdi();
  std::vector<int> extents;
  scratch.Canvas().TextExtentEx(Text(), 0, nullptr, &extents);
  return extents;
}

// The extents are cumulative, so entry count - 1 is the width of the first count units. With
// extents 7, 12, 20 a count of 2 gives 12, and a count of 5 is cut to 3 and gives 20.
int TVellDirectEdit::PrefixWidth(int count) const {
  if (PasswordMode()) return GlyphPitch() * count;
  if (count <= 0) return 0;
  const std::vector<int> extents = TextExtents();
  if (extents.empty()) return 0;
  return extents[static_cast<size_t>(std::min(count, static_cast<int>(extents.size()))) - 1];
}

int TVellDirectEdit::PositionFromX(int x) const {
  // Negative when the point lies left of the text, for example over the icon.
  const int w = x - TextLeft();
  const int length = static_cast<int>(Text().size());
  if (PasswordMode()) return GlyphPositionFromX(length, w, GlyphPitch());
  return TextPositionFromX(Text(), w, TextExtents());
}

// Keys.

void TVellDirectEdit::KeyPress(char16_t& key) {
  TVellDirectParentControl::KeyPress(key);
  if (OnkeyPress) OnkeyPress(this, key);
  // An exact match: Ctrl together with Shift or Alt does not count, so AltGr, which Windows
  // reports as Ctrl+Alt, is not taken for a Ctrl shortcut.
  const bool ctrl_only = classlib::KeyboardShiftState() == TShiftState{TShiftStateItem::ssCtrl};
  if (model_.Char(key, ctrl_only)) Redraw();
}

void TVellDirectEdit::KeyDown(uint16_t& key, TShiftState shift) {
  TVellDirectParentControl::KeyDown(key, shift);
  if (model_.Key(key)) Redraw();
}

void TVellDirectEdit::KeyUp(uint16_t& key, TShiftState shift) {
  TVellDirectParentControl::KeyUp(key, shift);
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

// Mouse.

void TVellDirectEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // With a password character but no glyph picture there is no width to measure by, so the press
  // keeps the caret where it is.
  const bool clicks_place = !(model_.password_char != 0 && IsEmptyPng(img_password_.get()));
  const int pos = clicks_place ? PositionFromX(x) : model_.Caret();
  // Must come before SetFocus: the model needs the focus state from before the click, and gaining
  // focus can run FocusArrived, which selects the whole text if nothing is selected.
  model_.Press(button == TMouseButton::mbLeft, x, pos, Focused());
  if (!Focused() && CanFocus()) SetFocus();
  TVellDirectParentControl::MouseDown(button, shift, x, y);
  Redraw();
}

void TVellDirectEdit::MouseMove(TShiftState shift, int x, int y) {
  if (shift.Contains(TShiftStateItem::ssLeft) &&
      !(model_.password_char != 0 && IsEmptyPng(img_password_.get())) &&
      model_.Drag(x, PositionFromX(x)))
    Redraw();
  TVellDirectParentControl::MouseMove(shift, x, y);
}

void TVellDirectEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TVellDirectParentControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbRight || !popup_menu_ || popup_menu_->GetCount() == 0) return;
  // Set before the menu opens, so that a WM_KILLFOCUS it causes is swallowed in WndProc and the
  // session goes on.
  popup_open_ = true;
  popup_menu_->SetTag(Tag());
  popup_menu_->OnMenuClose = [this](classlib::TObject*) { popup_open_ = false; };
  win::POINT p{};
  win::GetCursorPos(&p);
  popup_menu_->Popup(p.x, p.y);
}

// Focus and the caret.

void TVellDirectEdit::FocusArrived() {
  // The timer still runs when focus returns from the menu, so OnGetFocus and the select-all are
  // skipped and the selection survives. A read-only edit starts no session.
  if (!model_.only_read && blink_timer_ && !blink_timer_->Enabled()) {
    blink_phase_ = 0;
    blink_timer_->SetEnabled(true);
    if (OnGetFocus) OnGetFocus(this);
    // Runs after OnGetFocus, so a selection made by that handler is kept.
    if (model_.SelLength() == 0) model_.SelectAll();
  }
  Redraw();
}

void TVellDirectEdit::FocusLeft() {
  // Asks the timer, not only_read, so a session is closed even if the edit became read-only during
  // it.
  if (Blinking()) {
    blink_timer_->SetEnabled(false);
    model_.DropSelection();
  }
  if (OnLostFocus) OnLostFocus(this);
}

void TVellDirectEdit::Blink() {
  if (!Focused() && !popup_open_) return;
  blink_phase_ ^= 1;
  Redraw();
}

// The hint is saved once and given back only by the leave that matches it.
void TVellDirectEdit::PointerEntered() {
  // Without the hint_shown_ test a second enter would save the edit's own text as the hint to
  // restore.
  if (!text_too_long_ || hint_shown_) return;
  hint_shown_ = true;
  saved_hint_ = Hint();
  SetHint(Text());
  SetShowHint(true);
  win::POINT p{};
  win::GetCursorPos(&p);
  if (classlib::Application) classlib::Application->ActivateHint({p.x, p.y});
}

void TVellDirectEdit::PointerLeft() {
  if (!hint_shown_) return;
  hint_shown_ = false;
  SetHint(saved_hint_);
  SetShowHint(false);
  if (classlib::Application) classlib::Application->CancelHint();
}

// The composition window follows the caret.
void TVellDirectEdit::PlaceComposition() {
  if (model_.only_read || model_.only_number) return;
  win::HIMC himc = win::ImmGetContext(Handle());
  if (!himc) return;
  win::LOGFONTW font{};
  font.lfHeight = Font()->Height();
  const auto style = Font()->Style();
  const bool bold_italic =
      style == classlib::TFontStyles{classlib::TFontStyle::fsBold, classlib::TFontStyle::fsItalic};
  font.lfWeight = bold_italic ? 700 : 400;
  font.lfItalic = bold_italic ? 1 : 0;
  // lfFaceName holds 32 units; cutting at 31 leaves the last one zero as the terminator.
  const base::String face = Font()->Name().substr(0, 31);
  std::copy(face.begin(), face.end(), font.lfFaceName);
  win::ImmSetCompositionFontW(himc, &font);
  win::COMPOSITIONFORM form{};
  form.dwStyle = win::CFS_RECT;
  const TRect r = FormRect();
  // caret_rect_ is in form coordinates and the composition window wants the control's: a caret at
  // left 130 in an edit at left 100 gives 30.
  form.ptCurrentPos = {caret_rect_.left - r.left, caret_rect_.top - r.top + 3};
  form.rcArea = {0, 0, Width(), Height()};
  // The low word of the layout handle is its language identifier. For this one the area starts at
  // the caret instead of the control's corner.
  if ((win::GetKeyboardLayout(0) & 0xFFFF) == 0x412) {
    form.rcArea.left = form.ptCurrentPos.x;
    form.rcArea.top = form.ptCurrentPos.y + 1;
    form.rcArea.bottom += 1;
  }
  win::ImmSetCompositionWindow(himc, &form);
  win::ImmReleaseContext(Handle(), himc);
}

void TVellDirectEdit::WndProc(classlib::TMessage& message) {
  switch (message.Msg) {
    case win::WM_GETDLGCODE:
      TVellDirectParentControl::WndProc(message);
      // Set after the base call, which could overwrite it; this makes a dialog leave the arrow
      // keys to the edit.
      message.Result = win::DLGC_WANTARROWS;
      return;
    case win::WM_SETFOCUS:
      FocusArrived();
      break;
    case win::WM_KILLFOCUS:
      if (popup_open_) return;
      FocusLeft();
      TVellDirectParentControl::WndProc(message);
      // Checked after the base has handled the loss, and skipped if the focus has already come
      // back.
      if (!Focused()) Redraw();
      return;
    case win::WM_LBUTTONDBLCLK:
      TVellDirectParentControl::WndProc(message);
      if (model_.SelectAllOnDoubleClick()) Redraw();
      return;
    case win::WM_IME_STARTCOMPOSITION:
      // Placed before the base call below passes the message on, so the composition starts at the
      // caret.
      PlaceComposition();
      break;
    case classlib::CM_MOUSEENTER:
      PointerEntered();
      break;
    case classlib::CM_MOUSELEAVE:
      TVellDirectParentControl::WndProc(message);
      PointerLeft();
      return;
    default:
      break;
  }
  TVellDirectParentControl::WndProc(message);
}

}  // namespace vt::direct
