/*
 * Runs a form on its window: WndProc receives visibility, closing, activation and focus messages
 * and routes them to the form's own steps. Settings made before the window exists stay in fields
 * until CreateHandle or VisibleChanged applies them. A visibility change arrives as
 * CM_VISIBLECHANGED, and VisibleChanged then creates, places and shows the window. For a modal
 * form, SetModalResult posts CM_CLOSEMODAL, CloseModal asks the handlers and ends the loop, and
 * ShowModal returns the result. A form with a parent behaves as a child control, so many steps
 * test Parent() first.
 */
#include "classlib/form.h"

#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/error.h"
#include "classlib/form_loader.h"
#include "classlib/graphic_control.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner), canvas_(DetachedCanvas()) {
  InitVisible(false);
  SetColor(clBtnFace);
  SetControlStyle(ControlStyle() | TControlStyle{TControlStyleItem::csAcceptsControls});
  UpdateBoundsFields(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  // Release posts its call under this same pointer, so a Free still waiting must be dropped when
  // the form goes by another route.
  base::Dispatcher::Main().ForgetCalls(this);
  if (Application) Application->FormDestroyed(this);
  // The window goes first, while everything its procedure (or a hook on it) uses still exists.
  DestroyHandle();
}

void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  // The flag is set before the handler runs, so OnDestroy fires once even if destruction is asked
  // for again from inside it.
  if (destroy_fired_) return;
  destroy_fired_ = true;
  if (OnDestroy) OnDestroy(this);
}

// Visibility set while the resource loads is only noted in show_pending_; DoCreate acts on it
// after OnCreate. If reading throws, OnCreate does not fire.
void TCustomForm::InitFromResource(const std::string& path, const TResourceSource& source) {
  ReadComponentResource(*this, path, source);
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
  if (show_pending_) {
    show_pending_ = false;
    // OnCreate may have hidden the form again, so the flag is read afresh and not taken from
    // show_pending_.
    if (Visible()) VisibleChanged();
  }
}

// The border style replaces the base class's window style outright, while extended style bits are
// added to those already there.
void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  switch (border_style_) {
    case TFormBorderStyle::bsNone:
      p.style = WS_POPUP;
      break;
    case TFormBorderStyle::bsSingle:
      p.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      break;
    case TFormBorderStyle::bsSizeable:
      p.style = WS_OVERLAPPEDWINDOW;
      break;
    case TFormBorderStyle::bsDialog:
      p.style = WS_CAPTION | WS_SYSMENU;
      p.ex_style |= WS_EX_DLGMODALFRAME;
      break;
    case TFormBorderStyle::bsToolWindow:
      p.style = WS_CAPTION | WS_SYSMENU;
      p.ex_style |= WS_EX_TOOLWINDOW;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      p.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      p.ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  if (form_style_ == TFormStyle::fsStayOnTop) p.ex_style |= WS_EX_TOPMOST;
}

// Client sizes asked for before there was a window are applied here, when the frame can be
// accounted for. Anchors stay suspended meanwhile, so that these corrections do not count as a
// resize that moves anchored controls. If creation throws, the pending sizes are kept for the next
// attempt.
void TCustomForm::CreateHandle() {
  ++anchors_suspended_;
  try {
    TWinControl::CreateHandle();
    if (pending_client_width_) SetClientWidth(*pending_client_width_);
    if (pending_client_height_) SetClientHeight(*pending_client_height_);
  } catch (...) {
    --anchors_suspended_;
    throw;
  }
  pending_client_width_.reset();
  pending_client_height_.reset();
  Realign();
  --anchors_suspended_;
}

// Without a window the frame's size is not known, so the value is remembered and also used as the
// outer width for now. SetClientWidth(300) gives Width 300 at once, and CreateHandle later asks
// for a client width of 300 again.
void TCustomForm::SetClientWidth(int v) {
  if (!HasOwnWindow() && !Parent()) {
    pending_client_width_ = v;
    SetWidth(v);
    return;
  }
  TWinControl::SetClientWidth(v);
}

void TCustomForm::SetClientHeight(int v) {
  if (!HasOwnWindow() && !Parent()) {
    pending_client_height_ = v;
    SetHeight(v);
    return;
  }
  TWinControl::SetClientHeight(v);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  if (!Parent()) {
    win::SIZE most = win::GetLargestWorkArea();
    // A work area reported as 0 sets no limit. With one of 1920 by 1040, a request for 5000 by 600
    // becomes 1920 by 600.
    if (most.cx > 0) width = std::min(width, static_cast<int>(most.cx));
    if (most.cy > 0) height = std::min(height, static_cast<int>(most.cy));
  }
  TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::ApplyStyles() {
  if (!HasOwnWindow() || Parent()) return;
  TCreateParams p;
  CreateParams(p);
  HWND h = Handle();
  // The styles chosen in CreateParams do not carry WS_VISIBLE, so the current bit is carried over;
  // otherwise a shown window would be marked hidden.
  DWORD visible = GetWindowLong(h, GWL_STYLE) & WS_VISIBLE;
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(p.style | visible));
  // A layered window stays layered, keeping the image it was given: a border change must not
  // leave it blank.
  DWORD layered = GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED;
  SetWindowLong(h, GWL_EXSTYLE, static_cast<LONG>(p.ex_style | layered));
  // The window system caches frame metrics, and SWP_FRAMECHANGED makes it work them out again from
  // the new styles.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Where the class library would make the window anew, hooks hear that it was.
  Perform(CM_RECREATEWND);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  ApplyStyles();
}

// Topmost order is changed through SetWindowPos, since writing WS_EX_TOPMOST with SetWindowLong
// does not move a window. Before the window exists the field is enough: CreateParams and
// VisibleChanged read it.
void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == form_style_) return;
  form_style_ = style;
  if (HasOwnWindow() && !Parent())
    SetWindowPos(Handle(), style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The user can minimise or maximise the window directly, so a live top-level window is asked for
// its state and the field serves only when there is none.
TWindowState TCustomForm::WindowState() const {
  if (!HasOwnWindow() || Parent()) return window_state_;
  HWND h = const_cast<TCustomForm*>(this)->Handle();
  if (IsIconic(h)) return TWindowState::wsMinimized;
  if (IsZoomed(h)) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void TCustomForm::SetWindowState(TWindowState state) {
  // Stored even when nothing can be shown yet: VisibleChanged picks the show command from it.
  window_state_ = state;
  if (!HasOwnWindow() || Parent() || !Visible()) return;
  // Indexed by TWindowState, so the order must match the enum: wsMinimized is 1 and picks
  // SW_MINIMIZE.
  const int cmd[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
  ShowWindow(Handle(), cmd[static_cast<int>(state)]);
}

void TCustomForm::Show() {
  SetVisible(true);
  if (HasOwnWindow()) BringWindowToTop(Handle());
}

void TCustomForm::Hide() {
  SetVisible(false);
}

// Centres the form on another form or the work area; the remaining positions leave the bounds
// alone. If the form to centre on is null or has no window, the work area is used. In an area of
// 1920 by 1040 at 0,0, a form of 320 by 240 lands at 800,400.
void TCustomForm::PlaceOnShow() {
  TCustomForm* center_on = nullptr;
  switch (position_) {
    case TPosition::poMainFormCenter:
      if (Application && Application->MainForm() != this) center_on = Application->MainForm();
      break;
    case TPosition::poOwnerFormCenter:
      center_on = dynamic_cast<TCustomForm*>(Owner());
      break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      break;
    default:
      return;
  }
  TRect area;
  if (center_on && center_on->HasOwnWindow()) {
    area = center_on->BoundsRect();
  } else {
    area = GetWorkArea();
  }
  SetBounds(area.left + (area.Width() - Width()) / 2, area.top + (area.Height() - Height()) / 2,
            Width(), Height());
}

void TCustomForm::VisibleChanged() {
  if (Parent()) {
    // A form placed on another control is a plain windowed child there.
    Visible() ? DoShow() : DoHide();
    UpdateChildWindowVisible();
    Invalidate();
    return;
  }
  if (Visible()) {
    // The window is made before placing, because creating it can change the outer size that
    // centring depends on.
    HandleNeeded();
    PlaceOnShow();
    form_state_.Include(TFormStateItem::fsShowing);
    DoShow();
    form_state_.Exclude(TFormStateItem::fsShowing);
    // OnShow may hide the form again; showing the window now would contradict that.
    if (!Visible()) return;
    int cmd = SW_SHOW;
    if (window_state_ == TWindowState::wsMaximized) cmd = SW_SHOWMAXIMIZED;
    if (window_state_ == TWindowState::wsMinimized) cmd = SW_SHOWMINIMIZED;
    ShowWindow(Handle(), cmd);
    if (form_style_ == TFormStyle::fsStayOnTop)
      SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    DoHide();
    if (HasOwnWindow()) ShowWindow(Handle(), SW_HIDE);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
  form_state_.Include(TFormStateItem::fsActivated);
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::Active() const {
  return HasOwnWindow() && GetActiveWindow() == const_cast<TCustomForm*>(this)->Handle();
}

// Shows the form, then stays in RunModalLoop until CloseModal ends it or the window disappears. An
// exception clears the modal state before it goes on to the caller.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || form_state_.Contains(TFormStateItem::fsModal))
    throw Error("Cannot make a visible window modal");
  if (Application) Application->CancelHint();
  // A control still holding the mouse capture would keep receiving the mouse input meant for the
  // modal form.
  if (GetCaptureControl()) SetCaptureControl(nullptr);
  // Set before Show, so that a modal result given in OnShow already posts CM_CLOSEMODAL for the
  // loop to find.
  form_state_.Include(TFormStateItem::fsModal);
  modal_result_ = mrNone;
  TModalResult result = mrCancel;
  try {
    Show();
    LRESULT r = RunModalLoop(Handle());
    // The loop also ends when the window disappears without a modal result.
    result = modal_result_ != mrNone ? modal_result_ : static_cast<TModalResult>(r);
  } catch (...) {
    form_state_.Exclude(TFormStateItem::fsModal);
    throw;
  }
  form_state_.Exclude(TFormStateItem::fsModal);
  if (Visible()) Hide();
  // Written back so that ModalResult() agrees with the returned value, also when that value came
  // from the loop.
  modal_result_ = result;
  return result;
}

void TCustomForm::SetModalResult(TModalResult result) {
  modal_result_ = result;
  // Checked after the handler that set it has returned, as the modal loop does.
  if (result != mrNone && form_state_.Contains(TFormStateItem::fsModal) && HasOwnWindow())
    PostMessage(Handle(), CM_CLOSEMODAL, 0, 0);
}

void TCustomForm::CloseModal() {
  // Setting a result twice posts two messages; one that arrives after the result was cleared or
  // the loop was left does nothing.
  if (modal_result_ == mrNone || !form_state_.Contains(TFormStateItem::fsModal)) return;
  TCloseAction action = TCloseAction::caNone;
  if (CloseQuery()) {
    action = TCloseAction::caHide;
    DoClose(action);
  }
  if (action == TCloseAction::caNone) {
    // The close was refused, by the query or by OnClose. Clearing the result keeps the form modal
    // and open for another try.
    modal_result_ = mrNone;
    return;
  }
  EndModalLoop(Handle(), modal_result_);
  // Release only posts the Free, as ShowModal still uses the form's fields after the loop ends.
  if (action == TCloseAction::caFree) Release();
}

bool TCustomForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  return can_close;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

// For a modal form this only sets mrCancel; the query and OnClose are then asked once, in
// CloseModal. For the main form, an OnClose answer other than caNone ends the application, even
// caHide or caMinimize.
void TCustomForm::Close() {
  if (form_state_.Contains(TFormStateItem::fsModal)) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == TCloseAction::caHide) {
    Hide();
  } else if (action == TCloseAction::caMinimize) {
    SetWindowState(TWindowState::wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::Release() {
  // The handler that asked is still running on this form; it goes once that has returned.
  base::Dispatcher::Main().Post([this] { Free(); }, this);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control && GetParentForm(control) != this)
    throw Error("Invalid parent form of the focused control");
  // On a form not yet shown this is just a record; the WM_SETFOCUS case in WndProc hands over the
  // focus later.
  active_control_ = control;
  if (!HasOwnWindow() || !IsWindowVisible(Handle())) return;
  if (control && control->CanFocus()) {
    win::SetFocus(control->Handle());
  } else if (!control && GetFocus() && IsChild(Handle(), GetFocus())) {
    // With no active control the form's window takes the focus, but only from one of its own
    // children, not from another window.
    win::SetFocus(Handle());
  }
}

// `control` must not be null, as it is sent CM_ENTER.
void TCustomForm::FocusChanged(TWinControl* control) {
  active_control_ = control;
  if (control == entered_control_) return;
  TWinControl* old = entered_control_;
  entered_control_ = control;
  if (old) old->Perform(CM_EXIT);
  // The CM_EXIT handler may move the focus itself. If focus goes from A to B and A's handler sends
  // it to C, the nested call has already entered C, so B gets no CM_ENTER.
  if (entered_control_ == control) control->Perform(CM_ENTER);
}

void TCustomForm::SelectNext(TWinControl* current, bool forward, bool check_tab_stop) {
  if (TWinControl* next = FindNextControl(current, forward, check_tab_stop)) next->SetFocus();
}

// Also covers a focused control nested inside the removed one; either pointer would otherwise
// dangle. No CM_EXIT is sent.
void TCustomForm::ControlRemoved(TControl* control) {
  auto gone = [control](TWinControl* c) { return c && (c == control || c->HasAncestor(control)); };
  if (gone(active_control_)) active_control_ = nullptr;
  if (gone(entered_control_)) entered_control_ = nullptr;
}

// Tab and Shift+Tab walk the tab order; the arrows walk the focused control's siblings. Enter,
// Escape and the rest go round the controls for a default or cancel handler to take.
bool TCustomForm::FormDialogKey(TMessage& m) {
  // A negative key state means the key is down. Alt combinations are left to others, as is
  // Ctrl+Tab below.
  if (GetKeyState(VK_MENU) < 0) return false;
  switch (m.WParam) {
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) < 0) return false;
      SelectNext(active_control_, GetKeyState(VK_SHIFT) >= 0, true);
      m.Result = 1;
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      if (!active_control_) return true;
      TWinControl* within = active_control_->Parent() ? active_control_->Parent() : this;
      bool forward = m.WParam == VK_RIGHT || m.WParam == VK_DOWN;
      if (TWinControl* next = within->FindNextControl(active_control_, forward, false))
        next->SetFocus();
      m.Result = 1;
      return true;
    }
  }
  return false;
}

void TCustomForm::PaintWindow(HDC dc) {
  PaintOn(canvas_, dc, *this, [this] { Paint(); });
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// Limits only tighten: if `info` has a minimum width of 136, a MinWidth of 100 leaves it and one
// of 400 raises it to 400.
void TSizeConstraints::Apply(win::MINMAXINFO& info) const {
  if (MinWidth > 0) info.ptMinTrackSize.x = std::max<LONG>(info.ptMinTrackSize.x, MinWidth);
  if (MinHeight > 0) info.ptMinTrackSize.y = std::max<LONG>(info.ptMinTrackSize.y, MinHeight);
  if (MaxWidth > 0) info.ptMaxTrackSize.x = std::min<LONG>(info.ptMaxTrackSize.x, MaxWidth);
  if (MaxHeight > 0) info.ptMaxTrackSize.y = std::min<LONG>(info.ptMaxTrackSize.y, MaxHeight);
}

// Cases that return consume the message; those that break also let TWinControl handle it.
void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETMINMAXINFO:
      if (m.LParam) constraints_->Apply(*reinterpret_cast<win::MINMAXINFO*>(m.LParam));
      break;
    case CM_VISIBLECHANGED:
      // A form loading from its resource shows once it has been created.
      if (Loading())
        show_pending_ = Visible();
      else
        VisibleChanged();
      return;
    case CM_CLOSEMODAL:
      CloseModal();
      return;
    case WM_CLOSE:
      // Must not reach default handling, which would destroy the window without asking.
      Close();
      return;
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) == WA_INACTIVE)
        Deactivate();
      else
        Activate();
      break;
    case WM_ACTIVATEAPP:
      if (Application) Application->AppActivated(m.WParam != 0);
      break;
    case WM_SIZE:
      if (m.WParam == SIZE_MINIMIZED) {
        was_minimized_ = true;
      } else if (was_minimized_) {
        // Application hears of a restore only after a minimise, not on each resize.
        was_minimized_ = false;
        if (Application) Application->Restored();
      }
      break;
    case WM_SETFOCUS:
      // The form's window has the focus (it was activated): the active control takes it.
      if (active_control_ && active_control_ != this && active_control_->HandleAllocated() &&
          active_control_->CanFocus()) {
        win::SetFocus(active_control_->Handle());
        return;
      }
      break;
    case CM_DIALOGKEY:
      if (FormDialogKey(m)) return;
      break;
  }
  TWinControl::WndProc(m);
}

}  // namespace vt::classlib
