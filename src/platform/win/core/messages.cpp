// Sending and posting, the message loop, the pre-dispatch hook, modal loops and timers.
#include <algorithm>

#include "base/dispatcher.h"
#include "platform/win/core/system.h"
#include "platform/win/window.h"

namespace vt::win {

using core::Live;
using core::System;
using core::Window;

namespace {
bool OnMainThread() {
  return base::Dispatcher::Main().IsMainThread();
}
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (OnMainThread()) return System::Get().Send(hwnd, msg, wparam, lparam);
  LRESULT result = 0;
  base::Dispatcher::Main().Send([&] {
    if (Live(hwnd)) result = System::Get().Send(hwnd, msg, wparam, lparam);
  });
  return result;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (OnMainThread() && !Live(hwnd)) return FALSE;
  base::Dispatcher::Main().Post([=] {
    if (Live(hwnd)) System::Get().Deliver(MSG{hwnd, msg, wparam, lparam, 0, {}});
  });
  return TRUE;
}

BOOL PostThreadMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  base::Dispatcher::Main().Post([=] {
    if (System::Exists()) System::Get().Deliver(MSG{nullptr, msg, wparam, lparam, 0, {}});
  });
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  System& s = System::Get();
  s.quit = true;
  s.quit_code = exit_code;
  base::Dispatcher::Main().Post([] {});  // wakes a waiting loop
}

namespace {
int RunQueued() {
  System& s = System::Get();
  s.ReleaseRetired();
  int work = base::Dispatcher::Main().ProcessMessages();
  auto before = core::NextTimerDue();
  core::FireDueTimers();
  if (core::NextTimerDue() != before) ++work;
  core::PaintPending();
  return work;
}
}  // namespace

// One turn runs the queued calls once: when it ran some, it ends after handling the native
// events, so that a stream of posted work (rows arriving from a search) always has the window
// system's events between two batches. What those events queued runs on the next turn. A turn
// that found nothing to run waits (when asked to) and runs what came.
bool PumpMessages(bool wait) {
  System& s = System::Get();
  if (s.quit) return false;
  int work = RunQueued();
  if (s.quit) return false;
  s.backend().Pump(wait && work == 0, core::NextTimerDue());
  if (work == 0) RunQueued();
  return !s.quit;
}

void ProcessPendingMessages() {
  System& s = System::Get();
  RunQueued();
  s.backend().Pump(false, core::NextTimerDue());
  RunQueued();
}

int RunMessageLoop() {
  System& s = System::Get();
  while (PumpMessages(true)) {
  }
  s.quit = false;
  return s.quit_code;
}

void SetPreDispatchHook(PreDispatchHook hook) {
  System::Get().hook = std::move(hook);
}

LRESULT RunModalLoop(HWND hwnd) {
  System& s = System::Get();
  if (!Live(hwnd)) return IDCANCEL;
  HWND previous = s.active;
  std::vector<HWND> disabled;
  // Top-level windows only: children keep their own state inside their disabled windows.
  std::vector<HWND> tops = s.z_order();
  for (HWND other : tops) {
    Window* o = Live(other);
    if (!o || other == hwnd || (o->style & WS_DISABLED)) continue;
    bool owned_by_dialog = false;
    for (HWND up = o->owner; up && !owned_by_dialog; up = GetWindowOwner(up))
      owned_by_dialog = up == hwnd;
    if (owned_by_dialog) continue;
    EnableWindow(other, FALSE);
    disabled.push_back(other);
  }
  core::ModalFrame frame;
  frame.hwnd = hwnd;
  s.modal_stack.push_back(&frame);
  // The frame and the disabled windows are given back however the loop ends.
  struct Unwind {
    core::ModalFrame* frame;
    std::vector<HWND>& disabled;
    HWND previous;
    ~Unwind() {
      if (!System::Exists()) return;
      std::erase(System::Get().modal_stack, frame);
      for (HWND other : disabled) EnableWindow(other, TRUE);
      if (Live(previous) && IsWindowVisible(previous)) core::Activate(previous, WA_ACTIVE);
    }
  } unwind{&frame, disabled, previous};
  if (!IsWindowVisible(hwnd))
    ShowWindow(hwnd, SW_SHOW);
  else
    core::Activate(hwnd, WA_ACTIVE);
  while (!frame.ended && frame.hwnd && IsWindowVisible(hwnd) && !s.quit) PumpMessages(true);
  return frame.ended ? frame.result : IDCANCEL;
}

void EndModalLoop(HWND hwnd, LRESULT result) {
  for (core::ModalFrame* f : System::Get().modal_stack) {
    if (f->hwnd == hwnd && !f->ended) {
      f->ended = true;
      f->result = result;
      base::Dispatcher::Main().Post([] {});  // wakes the loop
      return;
    }
  }
}

bool InModalLoop(HWND hwnd) {
  for (core::ModalFrame* f : System::Get().modal_stack)
    if (f->hwnd == hwnd && !f->ended) return true;
  return false;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  System& s = System::Get();
  if (hwnd && !Live(hwnd)) return 0;
  if (!hwnd && !proc) return 0;
  // Windows' own bounds: at least 10 ms, at most 0x7FFFFFFF.
  UINT interval = std::clamp<UINT>(elapse_ms, 10, 0x7FFFFFFF);
  if (!hwnd) {
    bool known = std::any_of(s.timers.begin(), s.timers.end(),
                             [&](const core::Timer& t) { return !t.hwnd && t.id == id; });
    if (!known) id = ++s.next_thread_timer;
  }
  uint64_t due = core::Now() + interval;
  for (core::Timer& t : s.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = due;
      t.proc = std::move(proc);
      return hwnd ? (id ? id : 1) : id;
    }
  }
  s.timers.push_back(core::Timer{hwnd, id, interval, due, std::move(proc)});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  System& s = System::Get();
  return std::erase_if(s.timers, [&](const core::Timer& t) { return t.hwnd == hwnd && t.id == id; })
             ? TRUE
             : FALSE;
}

DWORD GetTickCount() {
  return static_cast<DWORD>(core::Now());
}

UINT GetDoubleClickTime() {
  return 500;
}

namespace core {

std::optional<uint64_t> NextTimerDue() {
  if (!System::Exists()) return std::nullopt;
  std::optional<uint64_t> next;
  for (const Timer& t : System::Get().timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

void KillWindowTimers(HWND hwnd) {
  std::erase_if(System::Get().timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

// Each due timer fires once; a late timer does not catch up on the ticks it missed.
void FireDueTimers() {
  System& s = System::Get();
  uint64_t now = Now();
  std::vector<Timer> due;
  for (const Timer& t : s.timers)
    if (t.due <= now) due.push_back(t);
  std::stable_sort(due.begin(), due.end(),
                   [](const Timer& a, const Timer& b) { return a.due < b.due; });
  for (const Timer& fired : due) {
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) {
      return t.hwnd == fired.hwnd && t.id == fired.id && t.due <= now;
    });
    if (it == s.timers.end()) continue;  // killed or reset by an earlier handler
    it->due = now + it->interval;
    TIMERPROC proc = it->proc;
    if (proc) {
      try {
        proc(fired.hwnd, WM_TIMER, fired.id, static_cast<DWORD>(now));
      } catch (...) {
        base::HandleLoopException(std::current_exception());
      }
    } else if (Live(fired.hwnd)) {
      s.Deliver(MSG{fired.hwnd, WM_TIMER, fired.id, 0, 0, {}});
    }
  }
}

}  // namespace core
}  // namespace vt::win
