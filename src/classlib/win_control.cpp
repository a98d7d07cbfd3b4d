/*
 * Gives a control a window of its own and keeps the two in step: bounds, visibility, enablement,
 * caption and focus. Window messages enter at MainWndProc and go on to WindowProc or WndProc; from
 * there mouse input and painting are passed down to child controls that have no window. Layout
 * goes through Realign, which first moves anchored children and then docks aligned ones, with
 * counters and flags that hold it back while loading or already aligning. A map shared by all
 * windowed controls leads from a window handle back to its control; it is filled by a window's
 * first message and cleared when the window goes.
 */
#include "classlib/win_control.h"

#include <algorithm>
#include <map>

#include "base/debug_output.h"
#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/canvas.h"
#include "classlib/error.h"
#include "classlib/form.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

namespace {

// Where `control`'s client origin lies in `ancestor`'s client coordinates.
TPoint OffsetWithin(const TControl* control, const TControl* ancestor) {
  TPoint p;
  // Adds up positions on the way up: a button at (10, 5) in a panel at (20, 30) lies at (30, 35)
  // in the panel's parent. If `ancestor` is never met, the sum runs through the topmost control.
  for (const TControl* c = control; c && c != ancestor; c = c->Parent()) {
    p.x += c->Left();
    p.y += c->Top();
  }
  return p;
}

UINT CursorId(TCursor cursor) {
  switch (cursor) {
    case crIBeam:
      return IDC_IBEAM;
    case crCross:
      return IDC_CROSS;
    case crSizeNESW:
      return IDC_SIZENESW;
    case crSizeNS:
      return IDC_SIZENS;
    case crSizeNWSE:
      return IDC_SIZENWSE;
    case crSizeWE:
      return IDC_SIZEWE;
    case crHourGlass:
      return IDC_WAIT;
    case crHandPoint:
      return IDC_HAND;
    case crSizeAll:
      return IDC_SIZEALL;
    default:
      return IDC_ARROW;
  }
}

// The controls of the windows that exist now. Main thread only.
std::map<HWND, TWinControl*>& WindowControls() {
  // A local static is built on first use, so the map exists whatever the order of static
  // initialisation.
  static std::map<HWND, TWinControl*> controls;
  return controls;
}

}  // namespace

TWinControl* FindControl(HWND hwnd) {
  auto it = WindowControls().find(hwnd);
  return it == WindowControls().end() ? nullptr : it->second;
}

std::unique_ptr<TCanvas> CanvasOnDC(HDC dc) {
  auto canvas = std::make_unique<TCanvas>(*dc->surface);
  ApplyDC(*canvas, *dc);
  return canvas;
}

WindowDC DCOfCanvas(TCanvas& canvas) {
  WindowDC dc;
  // The result points at the canvas's own surface and must not outlive it.
  dc.surface = &canvas.Target();
  dc.origin = canvas.ViewportOrg();
  // A WindowDC keeps its clip in surface coordinates, while the canvas gives it relative to the
  // viewport origin, hence the shift.
  dc.clip = canvas.ClipBox().Offset(dc.origin.x, dc.origin.y);
  return dc;
}

// Moves the origin to the child's corner and narrows the clip to its bounds. With the parent's
// origin at (100, 50), a child at (10, 20) sized 30 by 40 gets origin (110, 70) and at most the
// area up to (140, 110).
WindowDC ChildDC(HDC dc, const TRect& b) {
  WindowDC child = *dc;
  child.origin = POINT{dc->origin.x + b.left, dc->origin.y + b.top};
  child.clip =
      gdi::Intersect(dc->clip, TRect{child.origin.x, child.origin.y, child.origin.x + b.Width(),
                                     child.origin.y + b.Height()});
  return child;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Set before anything else: from here on Handle() makes no new window, and MainWndProc passes
  // messages to the default procedure instead of a half-destroyed control.
  destroying_ = true;
  // The form forgets this control before its window goes, so that the focus leaving that
  // window is not handed back to it.
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->ControlRemoved(this);
  // Child controls go with their parent, whoever owns them.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // Unlinking comes before freeing, and it is also what shortens the list and ends the loop.
    RemoveControl(c);
    FreeNow(c);
  }
  DestroyHandle();
}

// Freeing a control frees its children too, so a handler still running in a descendant has to
// count as running here.
bool TWinControl::InDispatch() const {
  return TControl::InDispatch() || std::any_of(controls_.begin(), controls_.end(),
                                               [](const TControl* c) { return c->InDispatch(); });
}

void TWinControl::InsertControl(TControl* control) {
  // Taken when the first child arrives, so that anchors measure from the client size it was placed
  // in. While loading, that size is not final; Loaded starts the base afresh.
  if (!anchor_base_ && !Loading()) anchor_base_ = gdi::Size{ClientWidth(), ClientHeight()};
  controls_.push_back(control);
  control->parent_ = this;
  auto* windowed = dynamic_cast<TWinControl*>(control);
  if (windowed) tab_list_.push_back(windowed);
  if (control->Align() != TAlign::alNone) Realign();
  // A windowed control gets its window when its parent has one.
  if (windowed && handle_ && !destroying_) windowed->CreateHandle();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  // Has to happen while parent_ is still set, since the area to repaint belongs to the parent's
  // window.
  control->Invalidate();
  if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(control);
  controls_.erase(it);
  tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), control), tab_list_.end());
  // Its window lived inside this one: it goes, and comes back with the next parent's.
  if (auto* w = dynamic_cast<TWinControl*>(control)) w->DestroyHandle();
  control->parent_ = nullptr;
  if (control->Align() != TAlign::alNone) Realign();
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allow_disabled) const {
  // Windowed children lie above windowless ones, as child windows lie above what their parent
  // paints, except where a child window lets the pointer through to its parent: there the
  // window system hands the pointer to this control, and so does this search.
  const TPoint screen = ClientToScreen(p);
  for (int pass = 0; pass < 2; ++pass) {
    // Searched from the back because PaintControls paints from the front: the control added last
    // lies on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      TControl* c = *it;
      auto* w = dynamic_cast<TWinControl*>(c);
      // Pass 0 skips windowless children and pass 1 skips windowed ones.
      if ((w != nullptr) != (pass == 0)) continue;
      // A disabled control does not block the search; whatever lies beneath it can be found
      // instead.
      if (!c->Visible() || (!c->Enabled() && !allow_disabled)) continue;
      if (!c->BoundsRect().Contains(p)) continue;
      if (w && w->handle_ && w->PassesPointer(screen)) continue;
      return c;
    }
  }
  return nullptr;
}

// The casts to 16 bits keep negative coordinates, as on a monitor left of the primary one: -5 is
// packed as 0xFFFB, which GET_X_LPARAM reads back as -5.
bool TWinControl::PassesPointer(TPoint screen) {
  return Perform(WM_NCHITTEST, 0,
                 MAKELPARAM(static_cast<uint16_t>(screen.x), static_cast<uint16_t>(screen.y))) ==
         HTTRANSPARENT;
}

// Descends to the innermost control under the point, translating it into each child's coordinates.
// The result is null only when the point is outside this control's client area.
TControl* TWinControl::FindControlAt(TPoint p, bool allow_disabled) {
  if (!ClientRect().Contains(p)) return nullptr;
  TControl* child = ControlAtPos(p, allow_disabled);
  if (!child) return this;
  TPoint local{p.x - child->Left(), p.y - child->Top()};
  if (auto* w = dynamic_cast<TWinControl*>(child)) {
    TControl* deeper = w->FindControlAt(local, allow_disabled);
    // A windowed child's client area can be smaller than its bounds; a point on its border belongs
    // to the child itself.
    return deeper ? deeper : w;
  }
  return child;
}

void TWinControl::EnableAlign() {
  // Calls nest, and only the one that brings the counter to zero lays out. A surplus call does
  // nothing, as the counter never drops below zero.
  if (align_disabled_ > 0 && --align_disabled_ == 0) Realign();
}

void TWinControl::Realign() {
  if (align_disabled_ > 0 || aligning_ || Loading()) return;
  // Anchors go before alignment; the two never compete for a child, since AnchorChildren passes
  // over those that have an alignment.
  AnchorChildren();
  AlignChildren();
}

void TWinControl::AnchorChildren() {
  TRect r = ClientRect();
  gdi::Size now{r.Width(), r.Height()};
  if (anchors_suspended_ > 0 || !anchor_base_) {
    // The children stay where they are: their places hold for this size from now on.
    for (TControl* c : controls_) c->anchor_place_.reset();
    anchor_base_ = now;
    return;
  }
  const gdi::Size base = *anchor_base_;
  // Stored before any child moves, so a Realign set off by such a move finds no change in size and
  // does not anchor again.
  anchor_base_ = now;
  if (now.cx == base.cx && now.cy == base.cy) return;
  anchoring_ = true;
  try {
    // A copy, so that a child's move that adds or removes controls cannot upset the iteration.
    std::vector<TControl*> list = controls_;
    for (TControl* c : list) {
      if (c->Align() != TAlign::alNone) continue;
      // Anchoring starts from the place first recorded, not from the last result, so rounding does
      // not add up. If the parent grows from 100 to 101 to 102, an unanchored child moves by 2 / 2
      // = 1; two separate steps of 1 / 2 would move it by 0.
      if (!c->anchor_place_) c->anchor_place_ = TControl::AnchorPlace{c->BoundsRect(), base};
      AnchorChild(*c, now);
    }
  } catch (...) {
    anchoring_ = false;
    throw;
  }
  anchoring_ = false;
}

// A side anchored on both ends stretches, one anchored on the far end only moves, and one
// anchored on neither keeps its centre in proportion (it moves by half the change).
void TWinControl::AnchorChild(TControl& c, gdi::Size now) {
  const TControl::AnchorPlace& place = *c.anchor_place_;
  TAnchors a = c.Anchors();
  int left = place.rect.left, top = place.rect.top;
  int width = place.rect.Width(), height = place.rect.Height();
  auto follow = [](bool near, bool far, int delta, int& pos, int& size) {
    // For a child at 10 with width 50 whose parent grows from 200 to 260: both sides anchored
    // gives width 110, the far side alone gives position 70, neither gives position 40. With only
    // the near side anchored nothing changes.
    if (far && near) size += delta;
    if (far && !near) pos += delta;
    if (!far && !near) pos += delta / 2;
  };
  follow(a.Contains(TAnchorKind::akLeft), a.Contains(TAnchorKind::akRight),
         now.cx - place.parent.cx, left, width);
  follow(a.Contains(TAnchorKind::akTop), a.Contains(TAnchorKind::akBottom),
         now.cy - place.parent.cy, top, height);
  // A shrinking parent can push a stretched size below zero. Only the bounds are cut off at 0; the
  // recorded place keeps the true size, so the child can grow back.
  c.SetBounds(left, top, std::max(width, 0), std::max(height, 0));
}

void TWinControl::AlignChildren() {
  aligning_ = true;
  TRect rect = ClientRect();
  try {
    AlignControls(nullptr, rect);
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

// Each docked child cuts its strip off `rect`, and the next one gets what is left. In a 300 by 200
// client area, a top bar 30 high leaves 300 by 170, and a left bar 50 wide then leaves 250 by 170
// for alClient.
void TWinControl::AlignControls(TControl*, TRect& rect) {
  // Top and bottom come first and therefore span the full width; left and right share the height
  // between them.
  const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                          TAlign::alClient};
  for (TAlign align : order) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Visible() && c->Align() == align) list.push_back(c);
    // Among controls of one alignment, the one nearer the edge keeps its place nearer it.
    std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case TAlign::alTop:
          return a->Top() < b->Top();
        case TAlign::alBottom:
          return a->Top() + a->Height() > b->Top() + b->Height();
        case TAlign::alLeft:
          return a->Left() < b->Left();
        case TAlign::alRight:
          return a->Left() + a->Width() > b->Left() + b->Width();
        default:
          // Treats the controls as equal, and the stable sort then keeps their insertion order.
          return false;
      }
    });
    for (TControl* c : list) {
      int w = c->Width(), h = c->Height();
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(rect.left, rect.top, rect.Width(), h);
          rect.top += h;
          break;
        case TAlign::alBottom:
          c->SetBounds(rect.left, rect.bottom - h, rect.Width(), h);
          rect.bottom -= h;
          break;
        case TAlign::alLeft:
          c->SetBounds(rect.left, rect.top, w, rect.Height());
          rect.left += w;
          break;
        case TAlign::alRight:
          c->SetBounds(rect.right - w, rect.top, w, rect.Height());
          rect.right -= w;
          break;
        default:
          // `rect` is not reduced here, so several alClient children all get the same area and lie
          // on top of each other.
          c->SetBounds(rect.left, rect.top, rect.Width(), rect.Height());
          break;
      }
    }
  }
}

HWND TWinControl::Handle() {
  // The window is made on first demand. During destruction the result may be null, which callers
  // have to expect.
  if (!handle_ && !destroying_) CreateHandle();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.caption = Caption();
  p.style = WS_POPUP;
  p.x = Left();
  p.y = Top();
  p.width = Width();
  p.height = Height();
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  if (Parent()) {
    CreateChildHandle();
    return;
  }
  TCreateParams p;
  CreateParams(p);
  // Created hidden even if the style asks for visibility, so that bounds, layout and child windows
  // are settled before anything appears.
  HWND h = CreateWindowEx(
      p.ex_style, p.caption, p.style & ~WS_VISIBLE, p.x, p.y, p.width, p.height, p.owner,
      [this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return MainWndProc(hwnd, msg, w, l); });
  if (!h) throw Error("Error creating window");
  // The window's frame takes its share of the size: that is no resize to follow.
  ++anchors_suspended_;
  handle_ = h;
  if (!Enabled()) EnableWindow(h, FALSE);
  RECT r;
  GetWindowRect(h, &r);
  // Takes over what the window system really granted, which may differ from the size asked for.
  UpdateBoundsFields(r.left, r.top, r.Width(), r.Height());
  Realign();
  --anchors_suspended_;
  CreateChildHandles();
  // A form shows itself when asked; any other parentless control appears with its window.
  if (Visible() && !dynamic_cast<TCustomForm*>(this)) ShowWindow(h, SW_SHOWNOACTIVATE);
}

// A child window has no frame and no styles of its own beyond being a child: the place,
// visibility and enablement of the control.
void TWinControl::CreateChildHandle() {
  HWND parent = Parent()->Handle();
  // Making the parent's window made this one too.
  if (handle_ || !parent) return;
  // Visibility goes into the style at creation, so no separate ShowWindow call is needed for a
  // child.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (Visible() ? WS_VISIBLE : 0);
  HWND h = CreateWindowEx(
      0, Caption(), style, Left(), Top(), Width(), Height(), parent,
      [this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return MainWndProc(hwnd, msg, w, l); });
  if (!h) throw Error("Error creating window");
  handle_ = h;
  if (!Enabled()) EnableWindow(h, FALSE);
  CreateChildHandles();
}

void TWinControl::CreateChildHandles() {
  std::vector<TControl*> list = controls_;
  for (TControl* c : list)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  HWND h = handle_;
  handle_ = nullptr;
  WindowControls().erase(h);
  try {
    DestroyWindow(h);
  } catch (const WinError&) {
    // The window system went first, and the window with it.
  }
}

void TWinControl::UpdateChildWindowVisible() {
  // SW_SHOWNA shows the window without activating it. Top-level windows are handled under
  // CM_VISIBLECHANGED in WndProc instead.
  if (Parent() && handle_) ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
}

LRESULT TWinControl::MainWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCDESTROY) {
    // Messages sent while DestroyWindow runs can register the window again through the block
    // below, so this last message clears both the field and the map entry.
    if (handle_ == hwnd) handle_ = nullptr;
    if (FindControl(hwnd) == this) WindowControls().erase(hwnd);
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }
  // The first message arrives while CreateWindowEx is still running, so the handle is recorded
  // here for handlers that already need it.
  if (!handle_) {
    handle_ = hwnd;
    WindowControls()[hwnd] = this;
  }
  // A window that goes while its control is being destroyed hears nothing more.
  if (destroying_) return DefWindowProc(hwnd, msg, wparam, lparam);
  TDispatchScope scope(this);
  TMessage m{msg, wparam, lparam, 0};
  try {
    if (Application) {
      if (IsClientMouseMessage(msg)) {
        Application->MouseOver(this, TPoint{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        // A request for WM_MOUSELEAVE lapses once that message is delivered, so it is renewed with
        // each client mouse message.
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd;
        TrackMouseEvent(&tme);
      } else if (msg == WM_MOUSELEAVE) {
        // Into another control's window, whose own mouse move tells where the pointer is.
        POINT p;
        GetCursorPos(&p);
        HWND under = WindowFromPoint(p);
        if (under == hwnd || !FindControl(under)) Application->MouseOver(nullptr, {});
      }
    }
    // An assigned WindowProc replaces WndProc, and has to call it itself for messages it does not
    // handle.
    if (WindowProc)
      WindowProc(m);
    else
      WndProc(m);
  } catch (...) {
    // Exceptions stop here because the caller is the window system, which they must not unwind
    // through. The message then returns whatever result was set so far, 0 by default.
    if (Application)
      Application->HandleException(this);
    else
      base::DebugOutput("Unhandled exception: " + base::ExceptionText(std::current_exception()));
  }
  return m.Result;
}

bool TWinControl::RouteMouse(TMessage& m) {
  TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  TControl* target = nullptr;
  if (TControl* cap = GetCaptureControl()) {
    // False tells WndProc to handle the message itself: the capture is this control's own, or
    // belongs to a control outside it.
    if (cap == this || !cap->HasAncestor(this)) return false;
    target = cap;
  } else {
    target = ControlAtPos(p, false);
    if (!target) return false;
  }
  TPoint o = OffsetWithin(target, this);
  // The target gets the point in its own coordinates: (35, 40) here becomes (5, 5) for a target
  // offset by (30, 35).
  m.Result = target->Perform(m.Msg, m.WParam, MAKELPARAM(p.x - o.x, p.y - o.y));
  return true;
}

void TWinControl::WndProc(TMessage& m) {
  if (IsClientMouseMessage(m.Msg) && RouteMouse(m)) return;
  // In this switch `return` ends the message, while `break` lets TControl::WndProc have it as
  // well.
  switch (m.Msg) {
    case WM_PAINT:
      PaintMessage(m);
      return;
    case WM_ERASEBKGND:
      if (m.WParam && Color() != clNone)
        CanvasOnDC(reinterpret_cast<HDC>(m.WParam))->FillRect(ClientRect(), Color());
      // Reports the background as erased even when the colour is clNone, so that the window system
      // does not fill it.
      m.Result = 1;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (DoKeyDown(m)) return;
      break;
    case WM_SIZE:
    case WM_MOVE:
      WindowMoved(m);
      break;
    case WM_SETCURSOR:
      if (SetControlCursor(m)) return;
      break;
    case WM_CAPTURECHANGED:
      if (TControl* cap = GetCaptureControl(); cap && (cap == this || cap->HasAncestor(this)))
        SetCaptureControl(nullptr);
      break;
    case CM_VISIBLECHANGED:
      if (Parent()) {
        UpdateChildWindowVisible();
      } else if (handle_ || Visible()) {
        // Without a window, this point is reached only when the control is visible, so hiding
        // never creates one.
        HandleNeeded();
        ShowWindow(handle_, Visible() ? SW_SHOWNOACTIVATE : SW_HIDE);
      }
      return;
    case WM_SHOWWINDOW:
      // A top-level window shown or hidden by a direct call: Visible follows it. An owned
      // window that hides with its minimised owner keeps its Visible.
      if (!Parent() && m.LParam == 0) InitVisible(m.WParam != 0);
      break;
    case WM_SETFOCUS:
      if (TCustomForm* form = GetParentForm(this); form && form != this) form->FocusChanged(this);
      break;
    case WM_MOUSEWHEEL:
      // The window under the pointer has it first; what it leaves goes up to its parents.
      m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
      return;
    case CM_DIALOGKEY:
      BroadcastDialogKey(m);
      return;
    case CM_ENABLEDCHANGED:
      if (handle_) EnableWindow(handle_, Enabled());
      Invalidate();
      return;
    case CM_TEXTCHANGED:
      if (handle_) SetWindowText(handle_, Caption());
      Invalidate();
      return;
    case CM_FONTCHANGED:
      NotifyControls(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    case CM_ENTER:
      if (OnEnter) OnEnter(this);
      return;
    case CM_EXIT:
      if (OnExit) OnExit(this);
      return;
  }
  TControl::WndProc(m);
}

void TWinControl::PaintMessage(TMessage& m) {
  // PaintControls passes a ready DC in WParam when a parent paints its children. Without one this
  // is a real window message, and the BeginPaint and EndPaint pair is needed to validate the area;
  // otherwise WM_PAINT would keep coming.
  if (m.WParam) {
    PaintHandler(reinterpret_cast<HDC>(m.WParam));
  } else if (handle_) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    if (dc) PaintHandler(dc);
    EndPaint(handle_, &ps);
  }
}

void TWinControl::WindowMoved(const TMessage& m) {
  // A child's bounds are the control's own; only a top-level window reports them back.
  if (!handle_ || Parent()) return;
  RECT r;
  GetWindowRect(handle_, &r);
  UpdateBoundsFields(r.left, r.top, r.Width(), r.Height());
  // A minimised window's size is no layout size; following it would squeeze the children.
  if (m.Msg == WM_SIZE && m.WParam != SIZE_MINIMIZED) {
    Realign();
    if (!Loading()) Resize();
  }
}

bool TWinControl::SetControlCursor(TMessage& m) {
  // Outside the client area the default handler chooses the cursor, such as the sizing arrows on a
  // frame.
  if (!handle_ || static_cast<int16_t>(LOWORD(m.LParam)) != HTCLIENT) return false;
  POINT pos;
  GetCursorPos(&pos);
  TCursor cursor = crDefault;
  // Starts at the innermost control, disabled ones included, and climbs until one names a cursor.
  // The climb may go past this control into its own parents.
  for (TControl* c = FindControlAt(ScreenToClient({pos.x, pos.y}), true); c && cursor == crDefault;
       c = c->Parent())
    cursor = c->Cursor();
  if (cursor == crDefault) return false;
  win::SetCursor(LoadCursor(nullptr, CursorId(cursor)));
  m.Result = TRUE;
  return true;
}

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  bool preview = form && form != this && form->KeyPreview();
  if (m.Msg == WM_CHAR) {
    auto key = static_cast<char16_t>(m.WParam);
    // The form sees the key first. Handlers get it by reference and set it to 0 to take it, in
    // which case the control itself is not asked.
    if (preview) static_cast<TWinControl*>(form)->KeyPress(key);
    if (key) KeyPress(key);
    return key == 0;
  }
  auto key = static_cast<uint16_t>(m.WParam);
  TShiftState shift = KeyboardShiftState();
  bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
  if (preview) {
    auto* f = static_cast<TWinControl*>(form);
    down ? f->KeyDown(key, shift) : f->KeyUp(key, shift);
  }
  if (key) down ? KeyDown(key, shift) : KeyUp(key, shift);
  // A key someone took is not passed on to the window system's default handling.
  return key == 0;
}

bool TWinControl::DialogKey(uint16_t key, LPARAM key_data) {
  LRESULT mask = 0;
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      return false;
  }
  // The control can claim the key for itself through its WM_GETDLGCODE answer. One that answers
  // DLGC_WANTARROWS keeps the arrow keys but still leaves Tab to the form.
  if (Perform(WM_GETDLGCODE) & (mask | DLGC_WANTALLKEYS)) return false;
  TCustomForm* form = GetParentForm(this);
  return form && form->Perform(CM_DIALOGKEY, key, key_data) != 0;
}

// Every child has the key in turn, until one takes it (a default or cancel button, say).
void TWinControl::BroadcastDialogKey(TMessage& m) {
  std::vector<TControl*> list = controls_;
  for (TControl* c : list) {
    m.Result = c->Perform(m.Msg, m.WParam, m.LParam);
    if (m.Result) return;
  }
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (handle_) m.Result = DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

void TWinControl::NotifyControls(UINT msg) {
  std::vector<TControl*> list = controls_;
  for (TControl* c : list) c->Perform(msg);
}

bool TWinControl::Showing() const {
  const TControl* c = this;
  for (; c->Parent(); c = c->Parent())
    if (!c->Visible()) return false;
  // The topmost control is either this one or the parent of another, and both are TWinControl, so
  // the cast holds.
  auto* top = static_cast<const TWinControl*>(c);
  return c->Visible() && top->handle_ && IsWindowVisible(top->handle_);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  return handle_ && GetFocus() == handle_;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  // Inside a form the focus is the form's decision; the window is focused directly only for the
  // form itself or a control without one.
  if (form && form != this) {
    form->SetActiveControl(this);
    return;
  }
  if (handle_ && IsWindowVisible(handle_)) win::SetFocus(handle_);
}

void TWinControl::SetTabStop(bool value) {
  if (value == tab_stop_) return;
  tab_stop_ = value;
  Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The control is already out of the list, so the list's size is the last valid position: moving
  // a in {a, b, c} to 5 is clamped to 2 and gives {b, c, a}.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward,
                                          bool check_tab_stop) const {
  std::vector<TWinControl*> order;
  // Flattens the tree in tab order, each control directly followed by its own descendants.
  std::function<void(const TWinControl*)> collect = [&](const TWinControl* w) {
    for (TWinControl* c : w->tab_list_) {
      order.push_back(c);
      collect(c);
    }
  };
  collect(this);
  if (order.empty()) return nullptr;
  int n = static_cast<int>(order.size());
  auto it = std::find(order.begin(), order.end(), current);
  // An unknown `current` starts one step before the wanted end: with four controls, forward starts
  // at 3 and first tries 0, while backward starts at 0 and first tries 3.
  int start = it == order.end() ? (forward ? n - 1 : 0) : static_cast<int>(it - order.begin());
  // Running up to n tries `current` itself last, so it can be returned when no other control
  // qualifies.
  for (int step = 1; step <= n; ++step) {
    // In C++ the remainder of a negative number is negative or zero, so n is added before the
    // second %.
    int i = ((start + (forward ? step : -step)) % n + n) % n;
    TWinControl* c = order[i];
    if (c->CanFocus() && (!check_tab_stop || c->TabStop())) return c;
  }
  return nullptr;
}

TRect TWinControl::ClientRect() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return {0, 0, r.Width(), r.Height()};
  }
  return TControl::ClientRect();
}

void TWinControl::SetClientWidth(int v) {
  // Changes the outer width by the difference, which keeps the frame: outer 316 and client 300
  // with v = 400 gives 416.
  SetWidth(Width() + v - ClientWidth());
}

void TWinControl::SetClientHeight(int v) {
  SetHeight(Height() + v - ClientHeight());
}

TPoint TWinControl::ClientOrigin() const {
  if (handle_) {
    POINT p{0, 0};
    win::ClientToScreen(handle_, &p);
    return {p.x, p.y};
  }
  return TControl::ClientOrigin();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (handle_ && Parent()) {
    // The child window moves first, so that what the change sets off sees it in place.
    MoveWindow(handle_, left, top, std::max(width, 0), std::max(height, 0), TRUE);
  } else if (handle_) {
    // The window reports its new place back through WM_MOVE and WM_SIZE.
    SetWindowPos(handle_, nullptr, left, top, std::max(width, 0), std::max(height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Compared before the base class stores the new size; a mere move needs no new layout.
  bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

void TWinControl::Update() {
  if (handle_)
    UpdateWindow(handle_);
  else
    TControl::Update();
}

void TWinControl::Loaded() {
  // The loaded layout is where anchors start from.
  anchor_base_.reset();
  TControl::Loaded();
  // Realign does nothing while Loading() holds, so it has to follow the base class's Loaded. With
  // the base reset, this first pass records the size without moving anchored children.
  Realign();
}

void TWinControl::PaintHandler(HDC dc) {
  // Paints from back to front: background, the control's own content, then its children.
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
  PaintWindow(dc);
  PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  std::vector<TControl*> list = controls_;
  // With `first` given, painting starts at that child; if it is not in the list, nothing is
  // painted.
  auto start = first ? std::find(list.begin(), list.end(), first) : list.begin();
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = start; it != list.end(); ++it) {
      TControl* c = *it;
      bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
      // Pass 0 paints windowless children and pass 1 windowed ones, so the latter end up on top,
      // matching the search in ControlAtPos.
      if (windowed != (pass == 1) || !c->Visible()) continue;
      WindowDC child = ChildDC(dc, c->BoundsRect());
      if (RECT{child.clip}.IsEmpty()) continue;
      // The DC travels as a pointer to a local variable, so the child must not keep it after the
      // call.
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&child), 0);
    }
  }
}

}  // namespace vt::classlib
