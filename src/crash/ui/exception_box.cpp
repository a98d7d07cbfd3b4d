/*
 * Builds the crash box as a window from a request and turns clicks, keys, the countdown and the
 * link into actions for the owner's handler. The constructor plans, measures, lays out and creates
 * everything, so the window is on screen when it returns. After that, messages come in through
 * BoxProc: button clicks and the expired countdown meet in Command, while Escape and the system
 * close go through CloseRequest. Both set fired_ before an ending action, so at most one goes out.
 * The window stays until DestroyBoxWindow runs, which reports no action.
 */
#include "crash/ui/exception_box.h"

#include <algorithm>

#include "platform/gdi/system.h"
#include "platform/gdi/text_engine.h"
#include "platform/gdi/text_layout.h"
#include "platform/win/controls/controls.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

constexpr UINT_PTR kCountdownTimer = 777;
// The box's own messages lie above WM_USER (1024), the range Windows leaves to a window for
// private use.
constexpr UINT kRefreshTabs = 1801;
constexpr UINT kShowReport = 1802;
constexpr UINT kDestroyBox = 1803;
// A button's id is this plus its code. The icon and message ids lie past the last button, so the
// range test in WM_COMMAND leaves them out.
constexpr int kFirstButtonId = 100;
constexpr int kIconId = 108;
constexpr int kMessageId = 109;

gdi::Font MakeFont(const char16_t* face, int height) {
  gdi::Font f;
  f.face = face;
  f.height = height;
  return f;
}

HWND Child(HWND parent, base::StringView cls, base::StringView text, DWORD style, const gdi::Rect& r, int id) {
  return CreateControl(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(), parent, id);
}

// Any code not listed becomes kClose, kBtnClose included, so a "nothing to do" code must be
// filtered out before the call, as CloseRequest does with negative values.
BoxAction ActionOf(int code) {
  switch (code) {
    case kBtnSend: return BoxAction::kSend;
    case kBtnSave: return BoxAction::kSave;
    case kBtnPrint: return BoxAction::kPrint;
    case kBtnShow: return BoxAction::kShowReport;
    case kBtnContinue: return BoxAction::kContinue;
    case kBtnRestart: return BoxAction::kRestart;
    default: return BoxAction::kClose;
  }
}

}  // namespace

ExceptionBox::ExceptionBox(BoxRequest request, ActionHandler on_action)
    : request_(std::move(request)), on_action_(std::move(on_action)) {
  // Fonts and images must be ready before Build, which measures captions with text_font_ and
  // reserves room for the icon only if the big image loaded. Negative heights follow the GDI
  // convention of giving the character height rather than the line height.
  text_font_ = MakeFont(u"Tahoma", -11);
  fixed_font_ = MakeFont(u"Courier New", -11);
  link_font_ = MakeFont(u"Small Fonts", -8);
  for (int code = 0; code < 9; ++code) images_[code] = LoadBoxImage(BoxImageName(code), code == kImgBig ? 32 : 16);
  Build();
}

ExceptionBox::~ExceptionBox() { DestroyBoxWindow(); }

void ExceptionBox::Build() {
  plan_ = PlanButtons(request_.facts);
  message_ = BreakMessage(request_.message);
  gdi::TextEngine& engine = *gdi::DefaultTextEngine();
  BoxMetrics metrics;
  for (int b = 0; b < kBtnCount; ++b) metrics.caption_widths[b] = engine.Width(text_font_, request_.captions[b]);
  metrics.has_icon = images_[kImgBig].has_value();
  // Gives the size of the message wrapped to a given width. DT_CALCRECT measures without drawing,
  // and DT_NOPREFIX matches the SS_NOPREFIX of the control below: without both, an ampersand would
  // be measured one way and shown another.
  metrics.measure_message = [&](int width) {
    const gdi::Rect r = gdi::LayoutText(engine, text_font_, message_, gdi::Rect{0, 0, width, 0},
                                        gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX)
                            .calc_rect;
    return gdi::Size{r.Width(), r.Height()};
  };
  const RECT screen = GetScreenRect();
  metrics.screen = {screen.Width(), screen.Height()};
  metrics.caption_height = gdi::GetSystemMetrics(gdi::SM_CYCAPTION);
  layout_ = LayoutBox(plan_, request_.facts.mode, metrics);

  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (plan_.report_shown) style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // Created hidden and with the client size as its outer size, only to learn how thick the frame
  // is; the real size follows.
  window_ = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, request_.title, style, 0, 0,
                           layout_.client.cx, layout_.client.cy, nullptr,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) { return BoxProc(h, m, w, l); });
  // The window is the client plus whatever frame the window layer gives this style.
  RECT outer, inner;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &inner);
  // If a client of 400 x 200 is wanted and the window created at 400 x 200 has an inner area of
  // 394 x 172, the outer size becomes 406 x 228, which leaves exactly 400 x 200 inside.
  const int w = layout_.client.cx + outer.Width() - inner.Width();
  const int h = layout_.client.cy + outer.Height() - inner.Height();
  MoveWindow(window_, screen.left + (screen.Width() - w) / 2, screen.top + (screen.Height() - h) / 2, w, h, FALSE);
  // The opening size is also the smallest the user can drag to, so the first layout is never
  // squeezed. client_ is the base from which WM_SIZE works out its differences.
  min_track_ = {w, h};
  client_ = layout_.client;

  if (metrics.has_icon)
    icon_ = Child(window_, kButtonClass, u"", BS_OWNERDRAW | WS_DISABLED, layout_.icon, kIconId);
  message_wnd_ = Child(window_, kStaticClass, message_, SS_NOPREFIX, layout_.message, kMessageId);
  // WM_SETFONT gets the address of the member font, not a font handle. The destructor ends the
  // window before the members go.
  SendMessage(message_wnd_, WM_SETFONT, reinterpret_cast<WPARAM>(&text_font_), 0);
  CreateButtons();
  if (plan_.report_shown) CreateDetails();
  // Until here WM_SIZE is ignored: the sizes sent while the window is created and moved are part
  // of the first layout and must not shift the controls again.
  layout_done_ = true;

  ShowWindow(window_, SW_SHOW);
  BringWindowToTop(window_);
  SetForegroundWindow(window_);
  if (plan_.focus >= 0 && buttons_[plan_.focus]) SetFocus(buttons_[plan_.focus]);
  // A message box never counts down, even if the plan names an automatic button.
  if (plan_.auto_button >= 0 && !plan_.message_box) {
    // Zero in countdown_start_ means that no countdown runs, so a tick count of 0 is stored as 1.
    countdown_start_ = std::max<uint32_t>(GetTickCount(), 1);
    SetTimer(window_, kCountdownTimer, 10);
  }
}

void ExceptionBox::CreateButtons() {
  for (int b = 0; b < kBtnCount; ++b) {
    // A button that is not visible gets no window and its entry stays null, which is why code that
    // uses buttons_ tests the handle first.
    if (!plan_.visible[b]) continue;
    DWORD style = WS_TABSTOP | (plan_.message_box ? BS_PUSHBUTTON : BS_OWNERDRAW);
    // In Win32 BS_OWNERDRAW is 0x0B and BS_DEFPUSHBUTTON 0x01, so an owner-drawn style keeps its
    // value here and only the plain buttons of a message box change.
    if (b == plan_.focus) style |= BS_DEFPUSHBUTTON;
    if (b == kBtnContinue && plan_.continue_disabled) style |= WS_DISABLED;
    const std::u16string& caption = request_.captions[b];
    buttons_[b] = Child(window_, kButtonClass, caption, style, layout_.buttons[b], kFirstButtonId + b);
    SendMessage(buttons_[b], WM_SETFONT, reinterpret_cast<WPARAM>(&text_font_), 0);
  }
}

// True means that the key is used up. Escape is posted as WM_CLOSE and so obeys the same rule as
// the caption's close button, which may refuse.
bool ExceptionBox::PreTranslate(MSG& msg) {
  if (!window_ || msg.message != WM_KEYDOWN) return false;
  if (msg.wParam == VK_ESCAPE) {
    PostMessage(window_, WM_CLOSE, 0, 0);
    return true;
  }
  if (msg.wParam == VK_F1) {
    on_action_(BoxAction::kHelp);
    return true;
  }
  if (msg.wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) {
    CopyReport();
    msg.wParam = 0;  // the key goes on without its code
  }
  return false;
}

void ExceptionBox::CopyReport() {
  SetClipboardText(request_.facts.auto_show_bug_rep ? request_.bug_report
                                                    : request_.exception_message);
}

// closing_ is set before DestroyWindow because that call can send messages back into BoxProc, and
// window_ is cleared only afterwards so that they still find it. A second call returns at once.
void ExceptionBox::DestroyBoxWindow() {
  if (!window_ || closing_) return;
  closing_ = true;
  KillTimer(window_, kCountdownTimer);
  HWND w = window_;
  DestroyWindow(w);
  window_ = nullptr;
}

// Does nothing unless a countdown runs. Position -1 stands for none, and the repaint lets the
// button show that.
void ExceptionBox::StopCountdown() {
  if (!countdown_start_) return;
  countdown_start_ = 0;
  KillTimer(window_, kCountdownTimer);
  const int code = plan_.auto_button;
  countdown_x_ = -1;
  if (code >= 0 && buttons_[code]) InvalidateRect(buttons_[code], nullptr, FALSE);
}

void ExceptionBox::Tick() {
  // With a delay of zero or less the timer ticks on, but the automatic action never comes.
  if (!countdown_start_ || request_.auto_delay <= 0) return;
  const int code = plan_.auto_button;
  RECT r;
  GetClientRect(buttons_[code], &r);
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms.
  const uint32_t elapsed = GetTickCount() - countdown_start_;
  const int x = CountdownX(elapsed, r.Width(), request_.auto_delay, request_.facts.ugly_buttons);
  // The timer fires every 10 ms, but the button is repainted only when the position moves.
  if (x == countdown_x_) return;
  countdown_x_ = x;
  if (x > CountdownEnd(r.Width(), request_.facts.ugly_buttons)) {
    // The end of the countdown is posted as a click on the button, so it takes the same path as
    // the user's. If an ending click by the user is handled first, fired_ makes Command drop this
    // one.
    KillTimer(window_, kCountdownTimer);
    PostMessage(window_, WM_COMMAND, MAKEWPARAM(kFirstButtonId + code, BN_CLICKED),
                reinterpret_cast<LPARAM>(buttons_[code]));
  }
  InvalidateRect(buttons_[code], nullptr, FALSE);
  UpdateWindow(buttons_[code]);
}

// Any button click ends the countdown, even one that is then ignored. Actions that leave the box
// open, such as sending or saving, do not set fired_ and can be repeated.
void ExceptionBox::Command(int code) {
  StopCountdown();
  if (fired_) return;
  if (code == kBtnShow) {
    // The owner may put another box in place of this one during the call, so this one is silenced
    // beforehand.
    fired_ = true;
    on_action_(BoxAction::kShowReport);
    return;
  }
  // The returned action counts from here on, not the button that was clicked.
  const int action = ButtonAction(code, request_.facts.can_continue);
  if (action == kBtnContinue || action == kBtnRestart || action == kBtnClose) fired_ = true;
  on_action_(ActionOf(action));
}

void ExceptionBox::CloseRequest() {
  const int action = CloseAction(plan_, request_.facts.can_continue);
  // A negative action means that the box may not be closed this way; it stays, and a running
  // countdown goes on.
  if (action < 0 || fired_) return;
  StopCountdown();
  fired_ = true;
  on_action_(ActionOf(action));
}

// Takes differences, not sizes: when the client grows from 600 x 400 to 650 x 430, the three
// buttons move 50 to the right and the tabs become 50 wider and 30 higher. Each change builds on
// the stored rectangles, so a difference applied twice or left out would stay in the layout.
void ExceptionBox::Resized(int dx, int dy) {
  for (int b : {kBtnContinue, kBtnRestart, kBtnClose}) {
    if (!buttons_[b]) continue;
    layout_.buttons[b] = layout_.buttons[b].Offset(dx, 0);
    const gdi::Rect& r = layout_.buttons[b];
    MoveWindow(buttons_[b], r.left, r.top, r.Width(), r.Height(), TRUE);
  }
  layout_.link_y += 0;
  if (tabs_) {
    layout_.tabs.right += dx;
    layout_.tabs.bottom += dy;
    const gdi::Rect& t = layout_.tabs;
    MoveWindow(tabs_, t.left, t.top, t.Width(), t.Height(), TRUE);
    if (view_) {
      RECT v;
      // The view's place is not kept in layout_. It is read in screen coordinates and turned into
      // the box's client coordinates, which MoveWindow expects for a child.
      GetWindowRect(view_, &v);
      POINT origin{v.left, v.top};
      ScreenToClient(window_, &origin);
      MoveWindow(view_, origin.x, origin.y, v.Width() + dx, v.Height() + dy, TRUE);
    }
  }
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT ExceptionBox::BoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      if (item->CtlType == ODT_LISTVIEW)
        PaintRow(*item);
      else
        DrawItem(*item);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(w);
      if (id >= kFirstButtonId && id < kFirstButtonId + kBtnCount && HIWORD(w) == BN_CLICKED)
        Command(id - kFirstButtonId);
      return 0;
    }
    case WM_TIMER:
      if (w == kCountdownTimer) Tick();
      return 0;
    // As a dialog does: the focus leaves with the activation and comes back to the same control,
    // or to the focused button, never to the box itself (where Tab would start from nowhere).
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE && IsChild(h, GetFocus())) saved_focus_ = GetFocus();
      return DefWindowProc(h, m, w, l);
    case WM_SETFOCUS:
      // The saved control may have been destroyed, hidden or disabled in the meantime, hence the
      // three tests before it gets the focus back.
      if (IsChild(h, saved_focus_) && IsWindowVisible(saved_focus_) && IsWindowEnabled(saved_focus_))
        SetFocus(saved_focus_);
      else if (plan_.focus >= 0 && buttons_[plan_.focus])
        SetFocus(buttons_[plan_.focus]);
      return 0;
    case WM_CLOSE:
      // Not passed on to DefWindowProc, which would destroy the window before the owner has
      // decided.
      CloseRequest();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(l);
      info->ptMinTrackSize = POINT{min_track_.cx, min_track_.cy};
      return 0;
    }
    case WM_SIZE:
      if (layout_done_ && !closing_) {
        const int cx = LOWORD(l), cy = HIWORD(l);
        // A minimized window reports 0 x 0. Skipping that keeps client_ at the last real size, so
        // restoring the window yields no false difference.
        if (cx > 0 && cy > 0 && (cx != client_.cx || cy != client_.cy)) {
          const int dx = cx - client_.cx, dy = cy - client_.cy;
          client_ = {cx, cy};
          Resized(dx, dy);
        }
      }
      return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(l);
      // A double click on a call-stack row has no source environment to open here.
      if (hdr->hwndFrom == tabs_ && hdr->code == TCN_SELCHANGE) ShowCurrentTab();
      return 0;
    }
    // The link is shown in its hot colour under the pointer; a click on it asks for its page.
    case WM_MOUSEMOVE:
      TrackLink(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      return 0;
    case WM_LBUTTONUP:
      if (OverLink(GET_X_LPARAM(l), GET_Y_LPARAM(l))) on_action_(BoxAction::kOpenLink);
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      // WPARAM names the window under the pointer; over a child control the default handling picks
      // the cursor.
      if (reinterpret_cast<HWND>(w) == h && OverLink(p.x, p.y)) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      return DefWindowProc(h, m, w, l);
    }
    case kRefreshTabs:
      SyncTabs();
      ShowCurrentTab();
      return 0;
    case kShowReport:
      Command(kBtnShow);
      return 0;
    case kDestroyBox:
      DestroyBoxWindow();
      return 0;
    case WM_NULL:
      // The owner posts this pair once an ending action is taken, so the window goes from the
      // message loop and not from within its own click handling.
      if (w == 777 && l == 777) DestroyBoxWindow();
      return 0;
    default:
      return DefWindowProc(h, m, w, l);
  }
}

}  // namespace vt::crash
