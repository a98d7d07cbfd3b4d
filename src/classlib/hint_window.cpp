#include "classlib/hint_window.h"

#include <algorithm>

#include "platform/gdi/text_layout.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

namespace {
constexpr int kMargin = 2;
// A word wider than the hint (a long path has no blank to break at) is broken where the width
// ends, as an edit control does, rather than widening the hint past the screen.
constexpr unsigned kTextFormat =
    gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_EDITCONTROL | gdi::DT_NOPREFIX;
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  InitVisible(false);
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.style = WS_POPUP;
  p.ex_style = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
}

TRect THintWindow::CalcHintRect(int max_width, const base::String& text) {
  TCanvas& canvas = Canvas();
  canvas.font() = Font()->Gdi();
  TRect r{0, 0, max_width, 0};
  canvas.DrawText(text, r, gdi::DT_CALCRECT | kTextFormat);
  return {0, 0, r.Width() + 2 * (kMargin + 2), r.Height() + 2 * kMargin};
}

base::String THintWindow::FittingText(int max_width, int max_height, const base::String& text) {
  constexpr size_t kFirstTry = 1024;
  size_t take = kFirstTry;
  while (take < text.size()) {
    // A head never ends between the two halves of a pair.
    if (take > 0 && base::IsHighSurrogate(text[take - 1])) ++take;
    base::String head = text.substr(0, take);
    const int height = CalcHintRect(max_width, head).Height();
    if (height > max_height) return head;
    // Grow in proportion to the room left, with a quarter to spare, so that one or two more
    // tries pass the height.
    const size_t grown =
        take * static_cast<size_t>(max_height) / static_cast<size_t>(std::max(height, 1));
    take = std::max(grown, take) + take / 4 + 1;
  }
  return text;
}

void THintWindow::ActivateHint(const TRect& rect, const base::String& text) {
  SetCaption(text);
  HWND h = Handle();
  SetBounds(rect.left, rect.top, rect.Width(), rect.Height());
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(h, nullptr, TRUE);
  if (!Visible()) SetVisible(true);
  ShowWindow(h, SW_SHOWNOACTIVATE);
}

void THintWindow::ReleaseHandle() {
  SetVisible(false);
  DestroyHandle();
}

bool THintWindow::IsShowing() const {
  return HasOwnWindow() && Visible() && IsWindowVisible(const_cast<THintWindow*>(this)->Handle());
}

void THintWindow::WndProc(TMessage& m) {
  if (m.Msg == CM_VISIBLECHANGED) {
    if (HasOwnWindow()) ShowWindow(Handle(), Visible() ? SW_SHOWNOACTIVATE : SW_HIDE);
    return;
  }
  if (m.Msg == WM_NCHITTEST) {
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
}

void THintWindow::Paint() {
  TCanvas& canvas = Canvas();
  TRect r = ClientRect();
  canvas.brush().color = clBlack;
  canvas.FrameRect(r);
  canvas.brush().style = gdi::BrushStyle::kClear;
  TRect text = r.Inflate(-(kMargin + 2), -kMargin);
  canvas.DrawText(Caption(), text, kTextFormat);
}

}  // namespace vt::classlib
