// A dialog on the headless backend that records what its controls tell it, with helpers to
// click and type into them.
#pragma once

#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialog.h"
#include "support/fixed_text_environment.h"
#include "../win_fixture.h"

namespace vt::win::testing {

struct Notice {
  UINT msg;        // WM_COMMAND, WM_NOTIFY or WM_DRAWITEM
  int id;          // the control's identifier
  UINT code;       // the command's or notification's code; for WM_DRAWITEM the item action
  UINT state = 0;  // WM_DRAWITEM's item state
  int item = -1;   // the list row of WM_NOTIFY and WM_DRAWITEM
  int sub_item = 0;
};

class ControlsTest : public WinTest {
 protected:
  // The dialog: a plain popup at (100, 100), 400 x 300, its client area at the same place.
  void SetUp() override {
    WinTest::SetUp();
    dialog_ = CreateWindowEx(0, u"dialog", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Dialog(h, m, w, l); });
    SetHook();
  }

  // The loop's dialog keys, as the presenter's host installs them.
  void SetHook() {
    SetPreDispatchHook([this](MSG& m) { return IsDialogMessage(dialog_, &m) != FALSE; });
  }

  HWND Add(base::StringView cls, base::StringView text, DWORD style, RECT r, int id) {
    return CreateControl(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(),
                         r.Height(), dialog_, id);
  }

  void ClickAt(HWND control, int x, int y, bool twice = false) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    hb_->Click(p.x, p.y);
    if (twice) hb_->Click(p.x, p.y);
    ProcessPendingMessages();
  }
  void PressKey(UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
    ProcessPendingMessages();
  }
  void Chord(UINT modifier, UINT vk) {
    hb_->KeyDown(modifier);
    PressKey(vk);
    hb_->KeyUp(modifier);
  }

  std::vector<Notice> Taken(UINT msg) const {
    std::vector<Notice> out;
    for (const Notice& n : notices_)
      if (n.msg == msg) out.push_back(n);
    return out;
  }
  std::vector<UINT> Codes(UINT msg, int id) const {
    std::vector<UINT> out;
    for (const Notice& n : notices_)
      if (n.msg == msg && n.id == id) out.push_back(n.code);
    return out;
  }

  // The dialog's picture as 0xRRGGBB at a client point.
  uint32_t Pixel(int x, int y) {
    UpdateWindow(dialog_);
    ProcessPendingMessages();
    const auto* native = hb_->Native(dialog_);
    return native->image.Pixel(x, y) & 0xFFFFFF;
  }

  HWND dialog_ = nullptr;
  std::vector<Notice> notices_;
  // What the dialog answers to TCN_SELCHANGING.
  LRESULT refuse_tab_change_ = 0;

 private:
  LRESULT Dialog(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case WM_COMMAND:
        notices_.push_back({m, LOWORD(w), HIWORD(w)});
        return 0;
      case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(l);
        Notice n{m, static_cast<int>(hdr->idFrom), hdr->code};
        if (hdr->code == NM_DBLCLK || hdr->code == NM_CLICK) {
          const auto* act = reinterpret_cast<const NMITEMACTIVATE*>(l);
          n.item = act->iItem;
          n.sub_item = act->iSubItem;
        }
        notices_.push_back(n);
        return hdr->code == TCN_SELCHANGING ? refuse_tab_change_ : 0;
      }
      case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        notices_.push_back({m, static_cast<int>(dis->CtlID), dis->itemAction, dis->itemState,
                            static_cast<int>(dis->itemID)});
        return TRUE;
      }
    }
    return DefWindowProc(h, m, w, l);
  }
};

}  // namespace vt::win::testing
