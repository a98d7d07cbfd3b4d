// The main-thread dispatcher: how worker threads hand work to the main thread.
// Post queues a call and returns; Send queues it and waits until the main thread has run it
// (or runs it inline when called on the main thread). The main loop drains the queue with
// ProcessMessages; a WakeUp lets a window system's loop notice new work.
#pragma once

#include <cstdint>
#include <functional>

namespace vt::base {

class WakeUp {
 public:
  virtual ~WakeUp() = default;
  // Called from any thread after a call was queued. Must be cheap and thread-safe.
  virtual void Wake() = 0;
};

// A receiver of posted and sent messages, as a window is. Message numbers and parameters keep
// the Windows layout (msg, wParam, lParam).
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
};

class Dispatcher {
 public:
  using Call = std::function<void()>;

  // The process-wide dispatcher of the main thread.
  static Dispatcher& Main();

  // Marks the calling thread as the main thread (the first caller of Main() is, by default).
  void BindToCurrentThread();
  bool IsMainThread() const;

  void Post(Call call);
  // Runs `call` on the main thread and returns after it has run. Exceptions propagate to the
  // sender.
  void Send(Call call);

  // Messages to a receiver: delivered on the main thread, in the order posted.
  void PostMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  intptr_t SendMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  // Drops queued messages for a receiver that is going away (call on the main thread).
  void Forget(MessageReceiver* receiver);

  // Runs everything queued so far, on the main thread. Returns the number of calls run.
  int ProcessMessages();
  // Blocks the main thread until work is queued or timeout_ms passes (for loops without a
  // window system). Returns true when work is waiting.
  bool WaitForWork(uint32_t timeout_ms);

  void SetWakeUp(WakeUp* wake_up);

  Dispatcher();
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vt::base
