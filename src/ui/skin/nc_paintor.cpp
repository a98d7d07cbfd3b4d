/*
 * Stands between a form and its window procedure and decides, message by message, what the form
 * still gets to see. HookedProc runs Handle first, then the saved procedure if pass_on_ is still
 * set, then AfterSteps, which draws over what the form did. A change of size, hot button or shown
 * buttons ends in RepaintFrame, whose WM_NCPAINT comes back through the hook to PaintFrame.
 * PaintFrame also fills rects_, which HitTest reads, so caption and buttons can be hit only after
 * a frame has been composed. Restyle installs the hook and has the frame recomputed.
 */
#include "ui/skin/nc_paintor.h"

#include "platform/gdi/system.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;
using namespace win;

namespace {

constexpr UINT kThemeCaption = 0xAE, kThemeFrame = 0xAF;
constexpr int kEdge = 10;  // how far the edge bands reach into the window

bool IsButtonCode(LRESULT code) {
  for (int i = 1; i < kNcBtnCount; ++i)
    if (kNcBtnHitCodes[i] == code) return true;
  return false;
}

}  // namespace

TVellCoustomPaintor::TVellCoustomPaintor(TComponent* owner) : TComponent(owner) {}

TVellCoustomPaintor::~TVellCoustomPaintor() {
  SetControl(nullptr);
}

void TVellCoustomPaintor::SetControl(TCustomForm* form) {
  if (Designing() || form == form_) return;
  // Must come before form_ changes, since Unhook writes the saved procedure back into the form
  // that form_ still points to.
  Unhook();
  if (form_) form_->RemoveFreeNotification(this);
  form_ = form;
  if (!form_) return;
  form_->FreeNotification(this);
  // A form that is still loading is only remembered here; the painter's own Loaded restyles it.
  if (!form_->Loading()) Restyle(TNcRestyle::Attach);
}

void TVellCoustomPaintor::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == form_) form_ = nullptr, saved_proc_ = nullptr;
  if (component == resource_) resource_ = nullptr;
}

// Also while the form is being destroyed: its last messages must not reach a freed painter.
void TVellCoustomPaintor::Unhook() {
  if (form_ && saved_proc_) form_->WindowProc = saved_proc_;
  saved_proc_ = nullptr;
}

void TVellCoustomPaintor::SetResource(TVellNcResource* resource) {
  if (resource == resource_) return;
  if (resource_) resource_->RemoveFreeNotification(this);
  resource_ = resource;
  if (resource_) resource_->FreeNotification(this);
  if (ComponentState().Empty()) Restyle(TNcRestyle::NewResource);
}

void TVellCoustomPaintor::SetResizeable(bool value) {
  if (value == resizeable_) return;
  resizeable_ = value;
  if (ComponentState().Empty()) Restyle(TNcRestyle::Resizeable);
}

void TVellCoustomPaintor::SetShowBtns(TVellShowNcBtns buttons) {
  if (buttons == show_btns_) return;
  show_btns_ = buttons;
  RepaintFrame();
}

void TVellCoustomPaintor::Loaded() {
  TComponent::Loaded();
  Restyle(TNcRestyle::Load);
}

// Hooks the form and gives it the painter's frame. Whatever the frame was before, the client
// area keeps its height: the window grows or shrinks by the change, on every restyle.
void TVellCoustomPaintor::Restyle(TNcRestyle) {
  if (!form_) return;
  if (!resource_) return Unhook();
  const HWND h = form_->Handle();
  // Hooks once. On a second pass WindowProc is already the lambda below, and saving that would
  // make HookedProc call itself without end.
  if (!saved_proc_) {
    saved_proc_ = form_->WindowProc;
    form_->WindowProc = [this](TMessage& m) { HookedProc(m); };
    if (ShowClient) form_->SetColor(resource_->FormClient()->ColorBkgr);
  }
  RECT before;
  GetClientRect(h, &before);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  style = DwmIsCompositionEnabled() ? style | 0xC60000 : (style & ~0xC00000u) | 0x60000;
  style = resizeable_ ? style | WS_MAXIMIZEBOX : style & ~WS_MAXIMIZEBOX;
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style));
  // SetWindowLong alone leaves the old frame in place. SWP_FRAMECHANGED brings a WM_NCCALCSIZE,
  // which CalcFrame answers through the hook set above.
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
  RECT after, window;
  GetClientRect(h, &after);
  GetWindowRect(h, &window);
  // If the client was 600 high and the new frame leaves 570, grow is 30 and the window gets 30
  // higher. A zoomed or minimised window keeps its size.
  const int grow = before.Height() - after.Height();
  if (grow && !IsZoomed(h) && !IsIconic(h))
    SetWindowPos(h, nullptr, 0, 0, window.Width(), window.Height() + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TVellCoustomPaintor::HookedProc(TMessage& m) {
  if (m.Msg == kThemeCaption || m.Msg == kThemeFrame) return;
  pass_on_ = true;
  Handle(m);
  if (pass_on_ && saved_proc_) {
    TWndMethod proc = saved_proc_;  // the message may detach the painter
    proc(m);
  }
  if (form_ && saved_proc_) AfterSteps(m);
}

void TVellCoustomPaintor::Handle(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      return PaintClient(m);
    case WM_GETMINMAXINFO:
      return SizeLimits(m);
    case WM_NCCALCSIZE:
      // With wParam 0, lParam points to a plain RECT instead of NCCALCSIZE_PARAMS, so that case is
      // left to the form's procedure.
      if (m.WParam) CalcFrame(m), pass_on_ = false;
      return;
    case WM_NCHITTEST:
      m.Result = HitTest(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
      pass_on_ = false;
      return;
    case WM_NCPAINT:
      pass_on_ = DwmIsCompositionEnabled();
      return;
    case WM_NCACTIVATE:
      // TRUE lets the activation change go ahead, and stopping here keeps the default procedure
      // from drawing its own caption.
      m.Result = 1, pass_on_ = false;
      return;
    case WM_NCMOUSEMOVE:
      return Hover(m);
    case WM_NCLBUTTONDOWN:
      return Press(m);
    case WM_NCLBUTTONUP:
      return Release(m);
    case WM_NCMOUSELEAVE:
      hot_ = pressed_ = 0;
      HideHint();
      RepaintFrame();
      return;
  }
}

void TVellCoustomPaintor::AfterSteps(const TMessage& m) {
  if (m.Msg == WM_SIZE) {
    RepaintFrame();
  } else if (m.Msg == WM_SHOWWINDOW && m.WParam) {
    // The window is not visible yet, but this frame is the one it shows with.
    showing_ = true;
    RepaintFrame();
    showing_ = false;
  } else if (m.Msg == WM_NCPAINT) {
    // A hidden window's frame is drawn as it shows: drawing it while the window is made, laid
    // out and given its language only delays the program's first frame.
    if (!showing_ && !IsWindowVisible(form_->Handle())) return;
    TMessage copy = m;
    PaintFrame(copy);
  } else if (m.Msg == CM_RECREATEWND) {
    // The hook sits on the form object and outlives the window handle, so this pass only redoes
    // the style bits, frame and height.
    Restyle(TNcRestyle::Recreated);
  }
}

void TVellCoustomPaintor::RepaintFrame() const {
  // SendMessage returns after the message is handled, which is why AfterSteps can raise showing_
  // just around this call.
  if (form_ && form_->HandleAllocated()) SendMessage(form_->Handle(), WM_NCPAINT, 1, 0);
}

void TVellCoustomPaintor::HideHint() const {
  if (resource_) resource_->HideHint();
}

bool TVellCoustomPaintor::Maximized() const {
  return form_ && form_->HandleAllocated() && IsZoomed(form_->Handle());
}

int TVellCoustomPaintor::CaptionHeight() const {
  return ShowCaption && resource_ ? resource_->FormCaption()->Height : 0;
}

Rect TVellCoustomPaintor::BorderWidths() const {
  const TVellFormBorder* b = resource_ ? resource_->FormBorder() : nullptr;
  if (!b || (b->ShowNotDWM && DwmIsCompositionEnabled())) return {};
  return {b->Left, b->Top, b->Right, b->Bottom};
}

Rect TVellCoustomPaintor::FrameWidths() const {
  // Maximised, the skin's border gives way: SM_CXFRAME on each side with composition, nothing
  // without.
  if (Maximized()) {
    const int f = DwmIsCompositionEnabled() ? gdi::GetSystemMetrics(gdi::SM_CXFRAME) : 0;
    return {f, f, f, f};
  }
  if (form_ && form_->HandleAllocated() && !IsIconic(form_->Handle()) && ShowBorder)
    return BorderWidths();
  return {};
}

// rgrc[0] arrives as the proposed window rectangle and must leave as the client rectangle. With a
// window top of 100, a caption of 30 and a top border of 4, the client starts at 134.
// frame_widths_ keeps the widths used here so that CopyFrame cuts its strips to the same client
// area.
void TVellCoustomPaintor::CalcFrame(TMessage& m) {
  RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0];
  r.top += CaptionHeight();
  frame_widths_ = FrameWidths();
  r.left += frame_widths_.left, r.top += frame_widths_.top;
  r.right -= frame_widths_.right, r.bottom -= frame_widths_.bottom;
}

// A limit of -1 means unset: a minimum then stays as it came, a maximum becomes the size of the
// work area. The message is still passed on, so the form's procedure can change the values again.
void TVellCoustomPaintor::SizeLimits(TMessage& m) const {
  auto* mmi = reinterpret_cast<MINMAXINFO*>(m.LParam);
  const RECT work = GetWorkArea();
  const TVellWndFixSize& f = *fix_size_;
  if (f.MinWidth != -1) mmi->ptMinTrackSize.x = f.MinWidth;
  if (f.MinHeight != -1) mmi->ptMinTrackSize.y = f.MinHeight;
  mmi->ptMaxTrackSize.x = f.MaxWidth != -1 ? f.MaxWidth : work.Width();
  mmi->ptMaxTrackSize.y = f.MaxHeight != -1 ? f.MaxHeight : work.Height();
  mmi->ptMaxPosition = POINT{0, 0};
}

Rect TVellCoustomPaintor::ClientInWindow() const {
  RECT c;
  GetClientRect(form_->Handle(), &c);
  const Rect f = FrameWidths();
  return c.Offset(f.left, f.top + CaptionHeight());
}

LRESULT TVellCoustomPaintor::HitTest(POINT p) const {
  if (!form_ || !form_->HandleAllocated()) return HTNOWHERE;
  const HWND h = form_->Handle();
  ScreenToClient(h, &p);
  const Rect f = FrameWidths();
  // From client to window coordinates, which rects_ uses. A caption point has a negative client y:
  // -20 becomes 14 with a caption of 30 and a border of 4.
  p.x += f.left, p.y += f.top + CaptionHeight();
  const Rect c = ClientInWindow();
  if (c.Inflate(-kEdge, -kEdge).Contains(p)) return HTCLIENT;
  LRESULT result = HTNOWHERE;
  if (rects_[0].Contains(p)) {
    result = HTCAPTION;
    // A button wins over the resize bands, while HTCAPTION is provisional and yields to them. The
    // show_btns_ test is needed because a hidden button keeps the rectangle of its last layout.
    for (int i = 1; i < kNcBtnCount; ++i)
      if (show_btns_.Contains(static_cast<TVellNcBtnEnum>(i)) && rects_[i].Contains(p))
        return kNcBtnHitCodes[i];
  }
  if (!resizeable_ || IsZoomed(h)) return result;
  const Rect b = BorderWidths();
  RECT w;
  GetWindowRect(h, &w);
  const int W = w.Width(), H = w.Height();
  const int l = c.left + kEdge, r = c.right - kEdge, bot = H - b.bottom - kEdge;
  // With a top border of 4 the top band is 9 high and the upper corners 14, so a corner reaches
  // further down than the edge beside it.
  const struct {
    Rect band;
    LRESULT code;
  } bands[] = {
      {{l, 0, r, b.top + 5}, HTTOP},      {{0, 0, l, b.top + 10}, HTTOPLEFT},
      {{0, b.top + 10, l, bot}, HTLEFT},  {{0, bot, l, H}, HTBOTTOMLEFT},
      {{l, bot, r, H}, HTBOTTOM},         {{r, bot, W, H}, HTBOTTOMRIGHT},
      {{r, b.top + 10, W, bot}, HTRIGHT}, {{r, 0, W, b.top + 10}, HTTOPRIGHT},
  };
  for (const auto& band : bands)
    if (band.band.Contains(p)) return band.code;
  return result;
}

void TVellCoustomPaintor::Hover(TMessage& m) {
  const LRESULT code = HitTest(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
  if (code == hot_) return;
  HideHint();
  hot_ = code;
  // Windows' own frame asks to hear when the pointer leaves it; without that a button the
  // pointer left straight out of the window, or into the page, would stay lit.
  if (hot_ && form_ && form_->HandleAllocated()) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
    tme.hwndTrack = form_->Handle();
    TrackMouseEvent(&tme);
  }
  // DrawButtons picks the lit picture from hot_, so hot_ has to be set by now.
  RepaintFrame();
  for (int i = 1; i < kNcBtnCount && resource_; ++i)
    if (kNcBtnHitCodes[i] == code &&
        !resource_->Button(static_cast<TVellNcBtnEnum>(i))->Hint.empty())
      resource_->PopHint(resource_->Button(static_cast<TVellNcBtnEnum>(i))->Hint);
}

void TVellCoustomPaintor::Press(TMessage& m) {
  HideHint();
  const LRESULT code = HitTest(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
  // The form's procedure gets the painter's code, from which the default handling starts a move or
  // a resize.
  m.WParam = static_cast<WPARAM>(code);
  pressed_ = code;
  const bool fixed_caption = code == HTCAPTION && Maximized() && !DwmIsCompositionEnabled();
  if (IsButtonCode(code)) {
    pass_on_ = false;
  } else if (!fixed_caption) {
    return;
  }
  // A maximised form is not dragged: the form's own procedure gets an empty message.
  RepaintFrame();
  m.Msg = 0;
  m.Result = 1;
}

void TVellCoustomPaintor::Release(TMessage& m) {
  HideHint();
  const LRESULT code = HitTest(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
  m.WParam = static_cast<WPARAM>(code);
  // Cleared before a command goes out, so messages arriving during it find no button pressed.
  const LRESULT pressed = pressed_;
  pressed_ = 0;
  int button = 0;
  for (int i = 1; i < kNcBtnCount; ++i)
    if (kNcBtnHitCodes[i] == code) button = i;
  pass_on_ = button == 0;
  // A click counts only if the key was pressed and released on the same button.
  if (!button || code != pressed) return;
  const HWND h = form_->Handle();
  if (code == HTMINBUTTON) {
    SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (code == HTMAXBUTTON) {
    SendMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, 0);
  } else if (code == HTCLOSE) {
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    RepaintFrame();
    if (OnButtonClick) OnButtonClick(this, static_cast<TVellNcBtnEnum>(button));
  }
}

TVellNcPaintor::TVellNcPaintor(TComponent* owner) : TVellCoustomPaintor(owner) {
  // With an owner that is not a form nothing is hooked until SetControl is called.
  if (auto* form = dynamic_cast<TCustomForm*>(owner)) SetControl(form);
}

}  // namespace vt::skin
