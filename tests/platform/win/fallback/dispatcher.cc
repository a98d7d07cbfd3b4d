// A stand-in for the main-thread dispatcher, built into the window tests only while the
// base library does not carry its own.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/dispatcher.h"

namespace vt::base {

// m guards the queue, the main thread's id and the wake pointer.
struct Dispatcher::Impl {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Call> queue;
  std::thread::id main;
  WakeUp* wake = nullptr;
};

Dispatcher::Dispatcher() : impl_(new Impl) { impl_->main = std::this_thread::get_id(); }
Dispatcher::~Dispatcher() { delete impl_; }

Dispatcher& Dispatcher::Main() {
  static Dispatcher d;
  return d;
}

void Dispatcher::BindToCurrentThread() {
  std::lock_guard g(impl_->m);
  impl_->main = std::this_thread::get_id();
}

bool Dispatcher::IsMainThread() const {
  std::lock_guard g(impl_->m);
  return impl_->main == std::this_thread::get_id();
}

void Dispatcher::Post(Call call) {
  WakeUp* wake;
  {
    std::lock_guard g(impl_->m);
    impl_->queue.push_back(std::move(call));
    // The pointer is read under the lock but called after the unlock, so a Wake that calls back
    // into the dispatcher does not deadlock on m.
    wake = impl_->wake;
  }
  impl_->cv.notify_all();
  if (wake) wake->Wake();
}

// On the main thread the call runs at once, because waiting there would block the thread that
// drains the queue. Other threads wait for ProcessMessages, which keeps the locals captured by
// reference alive.
void Dispatcher::Send(Call call) {
  if (IsMainThread()) {
    call();
    return;
  }
  std::mutex done_m;
  std::condition_variable done_cv;
  bool done = false;
  std::exception_ptr error;
  Post([&] {
    try {
      call();
    } catch (...) {
      // Kept for the sender, which rethrows it after the wait.
      error = std::current_exception();
    }
    std::lock_guard g(done_m);
    done = true;
    // Notified with done_m held, so the sender cannot return and destroy done_cv during the
    // notification.
    done_cv.notify_all();
  });
  std::unique_lock g(done_m);
  done_cv.wait(g, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void Dispatcher::PostMessage(MessageReceiver* r, uint32_t msg, uintptr_t w, intptr_t l) {
  Post([=] { r->HandleMessage(msg, w, l); });
}

intptr_t Dispatcher::SendMessage(MessageReceiver* r, uint32_t msg, uintptr_t w, intptr_t l) {
  intptr_t result = 0;
  Send([&] { result = r->HandleMessage(msg, w, l); });
  return result;
}

void Dispatcher::Forget(MessageReceiver*) {}

int Dispatcher::ProcessMessages() {
  int n = 0;
  for (;;) {
    Call call;
    {
      std::lock_guard g(impl_->m);
      if (impl_->queue.empty()) return n;
      call = std::move(impl_->queue.front());
      impl_->queue.pop_front();
    }
    // Runs without the lock, so the call may post more work, which this same loop then drains and
    // counts.
    call();
    ++n;
  }
}

// Returns true once the queue holds something, false on timeout; it runs nothing itself.
bool Dispatcher::WaitForWork(uint32_t timeout_ms) {
  std::unique_lock g(impl_->m);
  return impl_->cv.wait_for(g, std::chrono::milliseconds(timeout_ms),
                            [&] { return !impl_->queue.empty(); });
}

void Dispatcher::SetWakeUp(WakeUp* wake_up) {
  std::lock_guard g(impl_->m);
  impl_->wake = wake_up;
}

}  // namespace vt::base
