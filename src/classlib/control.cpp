/*
 * Implements what controls share, with or without a window: place in the tree, bounds, inherited
 * font and hint settings, repainting and input. Property setters store the value first and then
 * usually send the control a CM_ message through Perform, so a hooked WindowProc or a WndProc
 * override can react. Perform marks the control as busy, which makes a Free from a handler wait.
 * Mouse messages go from WndProc to HandleMouse, which turns them into presses, clicks and menus.
 * One global records which control holds the mouse capture.
 */
#include "classlib/control.h"

#include <algorithm>

#include "classlib/application.h"
#include "classlib/error.h"
#include "classlib/form.h"
#include "classlib/win_control.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

namespace {

// Not owned; the control's destructor clears it, so it does not outlive the control.
TControl* g_capture_control = nullptr;

}  // namespace

TShiftState MouseShiftState(WPARAM key_state) {
  TShiftState s;
  WORD k = LOWORD(key_state);
  if (k & MK_SHIFT) s.Include(TShiftStateItem::ssShift);
  if (k & MK_CONTROL) s.Include(TShiftStateItem::ssCtrl);
  if (k & MK_LBUTTON) s.Include(TShiftStateItem::ssLeft);
  if (k & MK_RBUTTON) s.Include(TShiftStateItem::ssRight);
  if (k & MK_MBUTTON) s.Include(TShiftStateItem::ssMiddle);
  // The mouse message's key flags have no bit for Alt, so it is read from the keyboard state,
  // where a negative result means the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(TShiftStateItem::ssAlt);
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(TShiftStateItem::ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(TShiftStateItem::ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(TShiftStateItem::ssAlt);
  return s;
}

TControl* GetCaptureControl() {
  return g_capture_control;
}

void SetCaptureControl(TControl* control) {
  // Cleared first, so code that runs inside ReleaseCapture or SetCapture finds no capture control.
  // The new one is recorded only once SetCapture has returned.
  g_capture_control = nullptr;
  if (!control) {
    try {
      if (GetCapture()) ReleaseCapture();
    } catch (const WinError&) {
      // No window system left to hold a capture.
    }
    return;
  }
  // The window that holds the control: its own, or its nearest windowed parent's.
  auto* holder = dynamic_cast<TWinControl*>(control);
  if (!holder) holder = control->Parent();
  while (holder && !holder->HandleAllocated()) holder = holder->Parent();
  if (!holder) return;
  SetCapture(holder->Handle());
  g_capture_control = control;
}

TWinControl* TopLevelControl(const TControl* control) {
  // A control without a parent is its own root. The cast gives null for a null control as well as
  // for a windowless root.
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TWinControl*>(const_cast<TControl*>(c));
}

TCustomForm* GetParentForm(const TControl* control) {
  return dynamic_cast<TCustomForm*>(TopLevelControl(control));
}

void TPopupMenu::Popup(int, int) {
  if (OnPopup) OnPopup(this);
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  // The lambda calls the virtual WndProc, so overrides are reached by default. Code that replaces
  // WindowProc must call the previous one to keep that behaviour.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_->OnChange = [this](TObject*) { FontChanged(); };
  control_style_ = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                    TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
}

TControl::~TControl() {
  if (Application) Application->ControlDestroyed(this);
  // The menu holds a plain pointer to the control it last popped up for, which would dangle
  // otherwise.
  if (popup_menu_ && popup_menu_->PopupComponent() == this) popup_menu_->SetPopupComponent(nullptr);
  if (g_capture_control == this) SetCaptureControl(nullptr);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // A cycle would make the walks up the parent chain, such as HasAncestor and TopLevelControl, run
  // forever.
  if (parent == this || (parent && parent->HasAncestor(this)))
    throw Error("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) {
    parent->InsertControl(this);
    if (parent_font_) {
      // Tells FontChanged that this change comes from the parent. Without the flag, inheriting a
      // font would itself switch parent_font_ off.
      changing_font_ = true;
      font_->Assign(parent->Font());
      changing_font_ = false;
    }
  }
}

bool TControl::HasAncestor(const TControl* ancestor) const {
  for (const TControl* p = parent_; p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Marks the old place for repainting while the fields still hold it; the second call below marks
  // the new one.
  Invalidate();
  // Has to be worked out before UpdateBoundsFields overwrites the old size. A pure move calls no
  // Resize.
  bool resized = width != width_ || height != height_;
  // Placed by anything but its parent's anchoring: anchoring starts from the new place.
  if (!parent_ || !parent_->anchoring_) anchor_place_.reset();
  UpdateBoundsFields(left, top, width, height);
  Invalidate();
  RequestAlign();
  if (resized && !Loading()) Resize();
}

void TControl::UpdateBoundsFields(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

TPoint TControl::ClientOrigin() const {
  if (!parent_) return {left_, top_};
  // Sums the positions up the tree: at (10, 20) in a parent whose client origin is (100, 50), the
  // result is (110, 70).
  TPoint p = parent_->ClientOrigin();
  return {p.x + left_, p.y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.x + o.x, p.y + o.y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.x - o.x, p.y - o.y};
}

TRect TControl::WindowRect() const {
  TRect r = ClientRect();
  const TControl* c = this;
  // Stops at the root, whose own position is not added, because the result is relative to the
  // root's client area. A 30 by 10 control at (5, 6), in a parent at (100, 50) under the root,
  // gives left 105, top 56, right 135, bottom 66.
  while (c->parent_) {
    r = r.Offset(c->left_, c->top_);
    c = c->parent_;
  }
  return r;
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (align != TAlign::alNone) RequestAlign();
}

void TControl::RequestAlign() {
  if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  // Invalidate does nothing for a hidden control, so hiding must call it before the flag changes
  // and showing after.
  if (!visible) Invalidate();
  visible_ = visible;
  Perform(CM_VISIBLECHANGED, visible);
  if (visible) Invalidate();
  RequestAlign();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetCaption(const base::String& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (value == parent_font_) return;
  parent_font_ = value;
  if (value && parent_) Perform(CM_PARENTFONTCHANGED);
}

void TControl::FontChanged() {
  // A font set on the control itself is its own from then on.
  if (!changing_font_) parent_font_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Perform(CM_COLORCHANGED);
}

bool TControl::ShowHint() const {
  // Climbs while each control defers to its parent; the first one that does not, or that has no
  // parent, answers with its own value.
  if (parent_show_hint_ && parent_) return parent_->ShowHint();
  return show_hint_;
}

void TControl::SetShowHint(bool value) {
  // Done even when the value is unchanged, since setting it is what makes the control's own value
  // count.
  parent_show_hint_ = false;
  if (value == show_hint_) return;
  show_hint_ = value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == popup_menu_) return;
  // The link to the old menu goes before the pointer is replaced; the link to the new one lets
  // Notification clear popup_menu_ when that menu is freed.
  if (popup_menu_) popup_menu_->RemoveFreeNotification(this);
  popup_menu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == popup_menu_) popup_menu_ = nullptr;
}

bool TControl::MouseCapture() const {
  return g_capture_control == this;
}

void TControl::SetMouseCapture(bool value) {
  if (value == MouseCapture()) return;
  SetCaptureControl(value ? this : nullptr);
}

bool TControl::InDispatch() const {
  // Counts nested messages to this control, then asks the components it owns, since freeing this
  // one would free them too.
  return dispatch_depth_ > 0 || TComponent::InDispatch();
}

LRESULT TControl::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Must cover the whole call: a handler that frees this control only queues the free, so the
  // object is still there when WndProc continues. Ending the outermost scope asks for the sweep.
  TDispatchScope scope(this);
  TMessage m{msg, wparam, lparam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  // Client mouse messages go to HandleMouse and never reach DefaultHandler, nor do the cases
  // below, which all return.
  if (IsClientMouseMessage(m.Msg)) {
    HandleMouse(m);
    return;
  }
  switch (m.Msg) {
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_MOUSEWHEEL: {
      TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      bool handled = DoMouseWheel(MouseShiftState(m.WParam), GET_WHEEL_DELTA_WPARAM(m.WParam), pos);
      // Not taken here: the parent has its turn, up to the form.
      if (!handled && parent_) {
        // The message goes up unchanged, and the result is the one from the ancestor that took it,
        // or 0 when none did.
        m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
        return;
      }
      m.Result = handled;
      return;
    }
    case CM_PARENTFONTCHANGED:
      // Checked again here because the message can reach a control that has a font of its own,
      // which must be kept.
      if (parent_font_ && parent_) {
        changing_font_ = true;
        font_->Assign(parent_->Font());
        changing_font_ = false;
      }
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      Invalidate();
      return;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::HandleMouse(TMessage& m) {
  UINT msg = m.Msg;
  // Without csDoubleClicks a second press is just a press.
  if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) {
    // The distance from double click to press is the same for all three buttons (0x203 - 0x201 =
    // 2), so one subtraction serves them all.
    if (!control_style_.Contains(TControlStyleItem::csDoubleClicks))
      msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
  }
  int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  TShiftState shift = MouseShiftState(m.WParam);
  if (msg == WM_MOUSEMOVE) {
    MouseMove(shift, x, y);
    return;
  }
  // The messages run in threes per button: down, up, double. WM_RBUTTONUP is 0x205, so the offset
  // is 4: 4 / 3 = 1 is the right button and 4 % 3 = 1 is up. This needs TMouseButton's values in
  // the order left, right, middle.
  int offset = static_cast<int>(msg - WM_LBUTTONDOWN);
  auto button = static_cast<TMouseButton>(offset / 3);
  int kind = offset % 3;  // 0 down, 1 up, 2 double
  if (kind == 0 || kind == 2) {
    if (Application) Application->CancelHint();
    // Taken before the handlers run, so the release comes to this control even if the pointer has
    // left it.
    if (control_style_.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(true);
    bool click_events = control_style_.Contains(TControlStyleItem::csClickEvents);
    if (button == TMouseButton::mbLeft) {
      control_state_.Include(TControlStateItem::csLButtonDown);
      // The release after a double click is no second click: the double click stands for it.
      if (click_events && kind == 0) control_state_.Include(TControlStateItem::csClicked);
    }
    if (kind == 2) {
      shift.Include(TShiftStateItem::ssDouble);
      // Comes before MouseDown, so for a double click OnDblClick fires first, then OnMouseDown
      // with ssDouble in the shift state.
      if (button == TMouseButton::mbLeft && click_events) DblClick();
    }
    MouseDown(button, shift, x, y);
    return;
  }
  // On a release the flags show the buttons still down, so with two held the capture lasts until
  // the second is let go. It is dropped before Click and MouseUp, whose handlers may take a
  // capture of their own.
  bool any_held = LOWORD(m.WParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  if (!any_held && MouseCapture()) SetMouseCapture(false);
  bool click = false;
  if (button == TMouseButton::mbLeft) {
    // A click needs the press and the release on the same control. On an 80 pixel wide control, a
    // release at x = 85 gives OnMouseUp but no OnClick.
    click = control_state_.Contains(TControlStateItem::csClicked) && ClientRect().Contains({x, y});
    // Cleared before Click runs, so messages handled inside a click handler, such as those of a
    // modal loop, do not see a press still pending.
    control_state_.Exclude(TControlStateItem::csClicked);
    control_state_.Exclude(TControlStateItem::csLButtonDown);
  }
  if (click) Click();
  MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbRight) {
    // The nearest control with a menu supplies it, starting here, and only that one pops up. The
    // point is converted from this control's coordinates, and PopupComponent is the control
    // clicked, not the menu's holder.
    for (TControl* c = this; c; c = c->parent_) {
      if (!c->popup_menu_) continue;
      TPoint p = ClientToScreen({x, y});
      c->popup_menu_->SetPopupComponent(this);
      c->popup_menu_->Popup(p.x, p.y);
      break;
    }
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int delta, TPoint mouse_pos) {
  // A handler has to set this to true to stop the wheel message from climbing to the parent.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, delta, mouse_pos, handled);
  return handled;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Invalidate() {
  if (!visible_) return;
  TWinControl* top = TopLevelControl(this);
  // Without a root window there is nothing to repaint yet, as while a form is still being built.
  if (!top || !top->HandleAllocated()) return;
  RECT wr = WindowRect();
  try {
    // The root's window is the target, which is why the rectangle is in its client coordinates.
    // FALSE asks for no background erase.
    InvalidateRect(top->Handle(), &wr, FALSE);
  } catch (const WinError&) {
    // The window system went first: there is nothing left to repaint.
  }
}

void TControl::Update() {
  // Passes the request up the tree; a control without a parent has nothing to do here.
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Loaded() {
  // Runs first because it ends the loading state: SetBounds holds back Resize while loading, so a
  // size change from the alignment below now reaches OnResize.
  TComponent::Loaded();
  RequestAlign();
}

}  // namespace vt::classlib
