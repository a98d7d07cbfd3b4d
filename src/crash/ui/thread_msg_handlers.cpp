/*
 * Gives a thread a hidden window whose messages are passed to registered handlers. The registry,
 * guarded by one lock, ties each thread id to its window and handler list. Adding a handler gets
 * or creates the window, WindowProc dispatches from a copy of the list, and removing the last
 * handler also removes the window. Windows are created only by the main thread for itself; other
 * threads can merely use one that exists.
 */
#include "crash/ui/thread_msg_handlers.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/dispatcher.h"
#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

using namespace vt::win;

// All three members count in the comparison, so the same procedure may be registered twice for a
// message with different data.
struct Handler {
  UINT message;
  MsgHandlerProc proc;
  void* data;
  bool operator==(const Handler&) const = default;
};

struct ThreadWindow {
  uint32_t thread_id;
  HWND window;
  std::vector<Handler> handlers;
};

std::mutex g_lock;
std::vector<ThreadWindow> g_windows;

// Call with g_lock held, and drop the pointer before releasing it: adding or erasing an entry can
// move the others.
ThreadWindow* Find(uint32_t thread_id) {
  for (ThreadWindow& w : g_windows)
    if (w.thread_id == thread_id) return &w;
  return nullptr;
}

// The messages the system broadcasts to every top-level window, and everything from
// WM_DEVICECHANGE's neighbourhood up, go to the handlers.
bool OfferedToHandlers(UINT m) {
  // The open range above also lets through the numbers FreeNumber hands out, which start at
  // WM_USER (0x400).
  static constexpr UINT kOffered[] = {0x11, 0x12, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D,
                                      0x1E, 0x2A, 0x41, 0x48, 0x4A, 0x50, 0x51, 0x54, 0x7E};
  return m >= 0x218 || std::find(std::begin(kOffered), std::end(kOffered), m) != std::end(kOffered);
}

LRESULT WindowProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT answer = DefWindowProc(hwnd, m, wp, lp);
  if (!OfferedToHandlers(m)) return answer;
  // The handlers run from a copy without g_lock, so they may add or remove handlers themselves
  // without a deadlock. Such changes take effect from the next message on.
  std::vector<Handler> handlers;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const ThreadWindow& w : g_windows)
      if (w.window == hwnd) handlers = w.handlers;
  }
  for (const Handler& h : handlers)
    if (h.message == m) h.proc(h.data, hwnd, m, wp, lp, answer);
  return answer;
}

uint32_t Resolve(uint32_t thread_id) { return thread_id == 0 ? CurrentThreadId() : thread_id; }

UINT FreeNumber(const ThreadWindow& w) {
  // With 0x400 and 0x401 in use on this window, the result is 0x402.
  for (UINT m = WM_USER;; ++m) {
    const bool used = std::any_of(w.handlers.begin(), w.handlers.end(),
                                  [m](const Handler& h) { return h.message == m; });
    if (!used) return m;
  }
}

}  // namespace

HWND GetThreadMsgWindow(uint32_t thread_id) {
  thread_id = Resolve(thread_id);
  const bool own_main = thread_id == CurrentThreadId() && base::Dispatcher::Main().IsMainThread();
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (ThreadWindow* w = Find(thread_id)) {
      // A window destroyed under the registry (the window system was shut down) is replaced.
      if (!own_main || IsWindow(w->window)) return w->window;
      // The old entry's handlers go with it; the new window starts with an empty list.
      std::erase_if(g_windows, [&](const ThreadWindow& t) { return t.thread_id == thread_id; });
    }
  }
  if (!own_main) return nullptr;
  HWND window = CreateWindowEx(WS_EX_TOOLWINDOW, u"", WS_POPUP, 0, 0, 0, 0, nullptr, WindowProc);
  if (window == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  g_windows.push_back({thread_id, window, {}});
  return window;
}

UINT AddThreadMsgHandler(MsgHandlerProc proc, UINT message, uint32_t thread_id, void* data) {
  thread_id = Resolve(thread_id);
  HWND window = GetThreadMsgWindow(thread_id);
  if (window == nullptr || proc == nullptr) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  // Looked up again because the lock was free since GetThreadMsgWindow, and another thread may
  // have removed the entry meanwhile.
  ThreadWindow* w = Find(thread_id);
  if (w == nullptr) return 0;
  if (message == 0) {
    message = FreeNumber(*w);
  } else if (std::find(w->handlers.begin(), w->handlers.end(), Handler{message, proc, data}) !=
             w->handlers.end()) {
    // An exact duplicate is refused with 0, the same answer as for a missing window or procedure.
    return 0;
  }
  w->handlers.push_back({message, proc, data});
  PermitWindowMessage(window, message);
  return message;
}

void DelThreadMsgHandler(MsgHandlerProc proc, UINT message, uint32_t thread_id, void* data) {
  thread_id = Resolve(thread_id);
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ThreadWindow* w = Find(thread_id);
    if (w == nullptr) return;
    // Message 0 removes the procedure and data pair from every message it was registered for.
    std::erase_if(w->handlers, [&](const Handler& h) {
      return h.proc == proc && h.data == data && (message == 0 || h.message == message);
    });
    if (!w->handlers.empty()) return;
    window = w->window;
    std::erase_if(g_windows, [&](const ThreadWindow& t) { return t.thread_id == thread_id; });
  }
  // The entry is already gone from the registry, so a later add creates a new window. Only the
  // owning thread destroys this one directly; another thread posts WM_CLOSE to it.
  if (!IsWindow(window)) return;
  if (thread_id == CurrentThreadId())
    DestroyWindow(window);
  else
    PostMessage(window, WM_CLOSE, 0, 0);
}

}  // namespace vt::crash
