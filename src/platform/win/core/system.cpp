/*
 * Owns the single window-system instance and, through it, the live windows, their z-order and the
 * way messages reach them. Install must run before Get, which throws otherwise. A window enters by
 * Register and leaves by Retire, which parks its memory until ReleaseRetired finds no call into
 * it. Queued messages pass through Deliver to Send, which runs the window's procedure. Raise
 * orders the logical z-order, and the native calls then make the screen follow it.
 */
#include "platform/win/core/system.h"

#include <algorithm>

#include "base/dispatcher.h"
#include "platform/win/window.h"

namespace vt::win::core {

namespace {
std::unique_ptr<System>& Instance() {
  static std::unique_ptr<System> instance;
  return instance;
}

// Keeps a window's memory alive while its procedure runs, whatever the procedure does to it.
class CallScope {
 public:
  // The count lives in the Window itself, so nested sends to one window add up and ReleaseRetired
  // waits for the outermost to return.
  explicit CallScope(Window* w) : w_(w) { ++w_->calls_in_progress; }
  ~CallScope() { --w_->calls_in_progress; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  Window* w_;
};
}  // namespace

System& System::Get() {
  if (!Instance()) throw WinError("no window-system backend installed");
  return *Instance();
}

bool System::Exists() {
  return Instance() != nullptr;
}

void System::Install(std::unique_ptr<Backend> backend) {
  Shutdown();
  base::Dispatcher::Main().BindToCurrentThread();
  Instance() = std::make_unique<System>();
  Instance()->backend_ = std::move(backend);
}

void System::Shutdown() {
  if (!Instance()) return;
  System& s = *Instance();
  // The handles are a snapshot, since destroying one window can take its owned windows and
  // children along; DestroyWindow returns FALSE for those already gone.
  for (HWND h : s.AllWindows()) DestroyWindow(h);
  s.timers.clear();
  s.ReleaseRetired();
  Instance().reset();
}

Window* System::Find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second.get();
}

HWND System::NewHandle() {
  next_handle_ += 4;
  return reinterpret_cast<HWND>(next_handle_);
}

void System::Register(std::unique_ptr<Window> window) {
  HWND h = window->handle;
  HWND parent = window->parent;
  windows_[h] = std::move(window);
  if (Window* p = Find(parent)) {
    p->children.insert(p->children.begin(), h);
    return;
  }
  z_order_.insert(z_order_.begin(), h);
  // Raise moves the new window from the very front to below the topmost ones, unless it is topmost
  // itself.
  Raise(h);
}

void System::Retire(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  if (Window* p = Find(it->second->parent)) std::erase(p->children, hwnd);
  // The pointer moves to retired_ before the map entry goes, so Find fails from here on while a
  // procedure still running keeps its Window.
  retired_.push_back(std::move(it->second));
  windows_.erase(it);
  std::erase(z_order_, hwnd);
}

void System::ReleaseRetired() {
  std::erase_if(retired_,
                [](const std::unique_ptr<Window>& w) { return w->calls_in_progress == 0; });
}

std::vector<HWND> System::AllWindows() const {
  std::vector<HWND> out;
  for (auto& [h, w] : windows_) out.push_back(h);
  return out;
}

LRESULT System::Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // This copy keeps the procedure alive if the window replaces it by SetWindowProc during the
  // call.
  std::shared_ptr<const WNDPROC> proc = w->proc;
  CallScope scope(w);
  if (proc && *proc) return (*proc)(hwnd, msg, wparam, lparam);
  return DefWindowProc(hwnd, msg, wparam, lparam);
}

// A queued message has no sender to take an exception from its handling: the loop's handler
// gets it.
void System::Deliver(MSG msg) {
  msg.time = static_cast<DWORD>(Now());
  msg.pt = cursor_pos;
  try {
    if (hook) {
      auto h = hook;  // the hook may replace itself
      if (h(msg)) return;
    }
    if (msg.hwnd) Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  } catch (...) {
    base::HandleLoopException(std::current_exception());
  }
}

// Topmost windows stay above the others; an owned window stays above its owner.
void System::Raise(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (Window* p = Find(w->parent)) {
    std::erase(p->children, hwnd);
    p->children.insert(p->children.begin(), hwnd);
    return;
  }
  std::erase(z_order_, hwnd);
  bool topmost = w->ex_style & WS_EX_TOPMOST;
  // Counts the topmost windows at the front: raising B in T1, T2, A gives position 2 and the order
  // T1, T2, B, A.
  size_t pos = 0;
  if (!topmost) {
    while (pos < z_order_.size()) {
      Window* o = Find(z_order_[pos]);
      if (!o || !(o->ex_style & WS_EX_TOPMOST)) break;
      ++pos;
    }
  }
  z_order_.insert(z_order_.begin() + pos, hwnd);
  // Owned windows come along above their owner.
  std::vector<HWND> owned;
  for (HWND h : z_order_)
    if (Window* o = Find(h); o && o->owner == hwnd) owned.push_back(h);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Window* o = Find(*it);
    if (!(o->ex_style & WS_EX_TOPMOST) || topmost) {
      std::erase(z_order_, *it);
      auto at = std::find(z_order_.begin(), z_order_.end(), hwnd);
      z_order_.insert(at, *it);
    }
  }
}

void System::RaiseNative(HWND hwnd) {
  backend().RaiseNative(hwnd);
  RaiseNativeAbove(hwnd);
}

void System::FocusNative(HWND hwnd) {
  backend().FocusNative(hwnd);
  RaiseNativeAbove(hwnd);
}

void System::RaiseNativeAbove(HWND hwnd) {
  auto at = std::find(z_order_.begin(), z_order_.end(), hwnd);
  if (at == z_order_.end()) return;
  // The lowest first, so that the topmost ends on top.
  std::vector<HWND> above(z_order_.begin(), at);
  // With T, P, W in the z-order and W just raised, P is raised next and T last.
  for (auto it = above.rbegin(); it != above.rend(); ++it)
    if (Window* w = Find(*it); w && w->Shown()) backend().RaiseNative(*it);
}

Window* Live(HWND hwnd) {
  // Checked first because Get throws when nothing is installed, while a handle may still be asked
  // about after Shutdown.
  if (!System::Exists()) return nullptr;
  Window* w = System::Get().Find(hwnd);
  return w && !w->destroying ? w : nullptr;
}

uint64_t Now() {
  return System::Get().backend().NowMs();
}

}  // namespace vt::win::core
