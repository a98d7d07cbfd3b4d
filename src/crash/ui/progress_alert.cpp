/*
 * Shows the progress of weighted areas in a small window with a text and a bar. The areas object
 * holds the position and works out the overall bar value; this code only mirrors it into the
 * controls, so areas can be added and moved before Display makes the window. Display records the
 * creating thread, and later calls compare against it to choose between direct calls and messages
 * to the window. Dismiss and Proc share the dismissing_ flag, which is what lets a close request
 * through.
 */
#include "crash/ui/progress_alert.h"

#include <algorithm>

#include "crash/ui/box_colors.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"
#include "platform/gdi/text_engine.h"
#include "platform/gdi/text_layout.h"
#include "platform/win/controls/controls.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

constexpr int kTextWidth = 420;
constexpr int kPictureId = 1;
constexpr int kTextId = 2;
constexpr int kBarId = 3;

}  // namespace

TIProgressAlert::TIProgressAlert(std::u16string title, std::string picture, std::string slot_family)
    : title_(std::move(title)),
      slot_(slot_family.empty() ? ProgressSlot() : ProgressSlot(std::move(slot_family))) {
  if (!picture.empty()) picture_ = LoadBoxImage(picture, 32);
  font_.face = u"Tahoma";
  font_.height = -11;
}

TIProgressAlert::~TIProgressAlert() {
  if (window_) {
    dismissing_ = true;
    DestroyWindow(window_);
  }
}

void TIProgressAlert::ChangeCaption(const std::u16string& title) {
  if (title == title_) return;
  title_ = title;
  if (window_) SetWindowText(window_, title_);
}

void TIProgressAlert::AppendArea(const std::u16string& text, int weight) {
  // Only the first area's text is shown at once; later ones wait until they are selected.
  const bool first = areas_.Areas().empty();
  areas_.AppendArea(text, weight < 0 ? 0 : static_cast<uint64_t>(weight));
  if (first) ShowAreaText();
}

void TIProgressAlert::RemoveAllAreas() {
  areas_.RemoveAllAreas();
}

void TIProgressAlert::SelectArea(int index) {
  areas_.SelectArea(index);
  ShowAreaText();
  // Sets the same position again, because the overall bar value also depends on which area is
  // current.
  MoveTo(areas_.PositionInArea());
}

void TIProgressAlert::ShowAreaText() {
  if (text_) SetWindowText(text_, areas_.CurrentText());
}

void TIProgressAlert::MoveTo(int position) {
  areas_.MoveTo(position);
  if (!bar_) return;
  // On the window's own thread the bar is set at once and waiting messages are handled, so the
  // window keeps painting during long work. Another thread only posts the value and does not wait
  // for the window.
  if (OnWindowThread()) {
    SendMessage(bar_, PBM_SETPOS, areas_.BarValue(), 0);
    PumpMessages();
  } else {
    PostMessage(bar_, PBM_SETPOS, areas_.BarValue(), 0);
  }
}

void TIProgressAlert::PumpMessages() {
  if (window_ && OnWindowThread()) ProcessPendingMessages();
}

bool TIProgressAlert::Display(HWND owner, bool centre) {
  if (window_) return false;
  owner_ = owner;
  // The owner takes no input while the alert is up; Dismiss enables it again.
  if (owner_) EnableWindow(owner_, FALSE);
  if (areas_.Areas().empty()) areas_.AppendArea(u"Please wait...", 1000);
  // Must be set before the MoveTo at the end, which uses it to tell whether it runs on the
  // window's thread.
  window_thread_ = std::this_thread::get_id();

  // The text box holds the longest of the texts still to come.
  gdi::TextEngine& engine = *gdi::DefaultTextEngine();
  int text_w = 0, text_h = 0;
  const auto& all = areas_.Areas();
  for (size_t i = static_cast<size_t>(areas_.AreaIndex()); i < all.size(); ++i) {
    const gdi::Rect r = gdi::LayoutText(engine, font_, all[i].text, gdi::Rect{0, 0, kTextWidth, 0},
                                        gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX)
                            .calc_rect;
    text_w = std::max(text_w, r.Width());
    text_h = std::max(text_h, r.Height());
  }
  int text_x = 11, text_y = 12, box_w = text_w, box_h = text_h;
  // The picture takes 40 pixels to the left of the text. A text lower than 26 is centred beside
  // it: with a height of 13, text_y is 12 + 13 / 2 = 18 and the box is 26 high.
  if (picture_) {
    box_w += 40;
    text_x = 51;
    if (text_h < 26) text_y = 12 + (26 - text_h) / 2, box_h = 26;
  }
  box_w = std::max(box_w, 220);
  // The height of a scroll bar arrow, the same both ways.
  const int scroll = gdi::GetSystemMetrics(gdi::SM_CYHSCROLL);
  // The width has a margin of 11 on both sides. The 36 are 12 above the text, 12 between text box
  // and bar, and 12 below the bar.
  const int client_w = box_w + 22, client_h = box_h + scroll + 36;

  window_ = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, title_,
                           WS_POPUP | WS_CAPTION, 0, 0, client_w, client_h, owner_,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
  // The window is first made with the client size as its outer size. What the frame and caption
  // take away is measured here and added, so the final client area is client_w × client_h.
  RECT outer, inner;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &inner);
  const int width = client_w + outer.Width() - inner.Width();
  const int height = client_h + outer.Height() - inner.Height();

  if (picture_)
    picture_wnd_ =
        CreateControl(0, kButtonClass, u"", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, 9,
                      9, 32, 32, window_, kPictureId);
  text_ = CreateControl(0, kStaticClass, areas_.CurrentText(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                        text_x, text_y, box_w - (text_x - 11), text_h, window_, kTextId);
  SendMessage(text_, WM_SETFONT, reinterpret_cast<WPARAM>(&font_), 0);
  bar_ = CreateControl(0, kProgressClass, u"", WS_CHILD | WS_VISIBLE, 11, box_h + 24, client_w - 22,
                       scroll, window_, kBarId);
  SendMessage(bar_, PBM_SETRANGE32, 0, 1000);

  if (centre) {
    const RECT screen = GetScreenRect();
    MoveWindow(window_, screen.left + (screen.Width() - width) / 2,
               screen.top + (screen.Height() - height) / 2, width, height, FALSE);
    ShowWindow(window_, SW_SHOW);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
  } else {
    const RECT work = GetWorkArea();
    // Each place is one window height further up: with a work area ending at 1000, a height of 100
    // and slot 2, bottom is 800 and the window's top is 698.
    const int slot = std::max(slot_.Claim(), 0);  // all places held: the lowest one's
    const int bottom = work.bottom - slot * height;
    MoveWindow(window_, work.right - width - 2, bottom - height - 2, width, height, FALSE);
    // Shown without activation, so the window the user is typing in keeps the keyboard.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  MoveTo(areas_.PositionInArea());
  return true;
}

void TIProgressAlert::Dismiss() {
  if (!window_) return;
  picture_wnd_ = nullptr;
  // Has to be set before the close request below, which Proc otherwise swallows.
  dismissing_ = true;
  // The owner takes keys again before this window leaves the screen: once it is gone, a key
  // pressed in the owner must not meet a window that is still disabled.
  if (owner_) EnableWindow(owner_, TRUE);
  // A window can be destroyed only by the thread that made it. Another thread therefore sends a
  // close command, which Proc turns into DestroyWindow on the right thread; SendMessage returns
  // once that is done, so the handles are cleared afterwards.
  if (OnWindowThread())
    DestroyWindow(window_);
  else
    SendMessage(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  window_ = text_ = bar_ = nullptr;
  dismissing_ = false;
  if (owner_) SetActiveWindow(owner_);
}

// Draws the picture and background, and ignores close requests, such as Alt+F4, unless Dismiss or
// the destructor has set dismissing_.
LRESULT TIProgressAlert::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      if (!picture_ || item->CtlID != kPictureId) return TRUE;
      auto canvas = CanvasFor(item->hDC);
      const gdi::ColorRef face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
      // System colours keep red in the low byte, while the blending works with red in the high
      // one: 0xC8D0D4 becomes 0xD4D0C8. The blended pixel is swapped back before it is set.
      const uint32_t face_rgb = (face & 0xFF) << 16 | (face & 0xFF00) | ((face >> 16) & 0xFF);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const uint32_t p = picture_->pixels[y * 32 + x];
          const uint32_t rgb = AlphaOver(face_rgb, p & 0xFFFFFF, static_cast<uint8_t>(p >> 24));
          canvas->SetPixel(x, y, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        }
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT client;
      GetClientRect(h, &client);
      CanvasFor(dc)->FillRect(client, gdi::GetSysColor(gdi::COLOR_BTNFACE));
      EndPaint(h, &ps);
      return 0;
    }
    case WM_CLOSE:
      if (dismissing_) DestroyWindow(h);
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing.
      if ((w & 0xFFF0) == SC_CLOSE) {
        if (dismissing_) DestroyWindow(h);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    default:
      return DefWindowProc(h, m, w, l);
  }
}

}  // namespace vt::crash
