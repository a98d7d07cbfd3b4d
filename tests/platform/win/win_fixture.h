// A headless window system per test, and windows whose procedures record what they receive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/dispatcher.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"

namespace vt::win::testing {

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override { hb_ = &HeadlessBackend::Install(); }
  // Calls that the test left queued find no windows and do nothing.
  void TearDown() override {
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }

  // A window that records every message, lets `handler` answer first (a handler returning
  // a value stops the default), and otherwise runs DefWindowProc.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
  HWND Make(DWORD style, DWORD ex_style, RECT r, HWND owner = nullptr, Handler handler = nullptr,
            UINT class_style = CS_DBLCLKS) {
    return CreateWindowEx(
        ex_style, u"test", style, r.left, r.top, r.Width(), r.Height(), owner,
        [this, handler](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          log_.push_back(Received{h, m, w, l});
          if (handler)
            if (auto r = handler(h, m, w, l)) return *r;
          return DefWindowProc(h, m, w, l);
        },
        nullptr, class_style);
  }
  HWND Popup(RECT r, DWORD ex_style = 0, HWND owner = nullptr, Handler handler = nullptr) {
    return Make(WS_POPUP | WS_VISIBLE, ex_style, r, owner, std::move(handler));
  }

  // Messages of the listed kinds, in order of arrival.
  std::vector<Received> Got(std::initializer_list<UINT> kinds) const {
    std::vector<Received> out;
    for (const Received& r : log_)
      if (std::find(kinds.begin(), kinds.end(), r.msg) != kinds.end()) out.push_back(r);
    return out;
  }
  std::vector<UINT> Sequence(HWND h, std::initializer_list<UINT> kinds) const {
    std::vector<UINT> out;
    for (const Received& r : Got(kinds))
      if (!h || r.hwnd == h) out.push_back(r.msg);
    return out;
  }
  void Clear() { log_.clear(); }

  HeadlessBackend* hb_ = nullptr;
  std::vector<Received> log_;
};

inline RECT Rect(int l, int t, int r, int b) {
  return RECT{l, t, r, b};
}

}  // namespace vt::win::testing
