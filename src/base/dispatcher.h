// The main-thread dispatcher: how worker threads hand work to the main thread.
// Post queues a call and returns; Send queues it and waits until the main thread has run it
// (or runs it inline when called on the main thread). The main loop drains the queue with
// ProcessMessages; a WakeUp lets a window system's loop notice new work.
//
// Nothing is run while the queue's lock is held, so a call may post, send, forget or process
// messages itself, and workers may keep posting while the main thread is busy.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/error.h"

namespace vt::base {

class WakeUp {
 public:
  virtual ~WakeUp() = default;
  // Called from any thread after a call was queued. Must be cheap and thread-safe, and must
  // not call back into the dispatcher.
  virtual void Wake() = 0;
};

// A receiver of posted and sent messages, as a window is. Message numbers and parameters keep
// the Windows layout (msg, wParam, lParam).
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
};

// Thrown to a sender whose call was still waiting when its dispatcher went away.
class DispatcherClosed : public Error {
 public:
  DispatcherClosed() : Error(std::string("The main thread's dispatcher was closed")) {}
};

class Dispatcher {
 public:
  using Call = std::function<void()>;

  // The process-wide dispatcher of the main thread. It lives until the process ends, so that
  // workers still running at exit never touch a destroyed queue.
  static Dispatcher& Main();

  // Marks the calling thread as the main thread (the thread that constructs a dispatcher is,
  // by default; for Main() that is its first caller).
  void BindToCurrentThread();
  bool IsMainThread() const;

  void Post(Call call);
  // A posted call tagged with an owner, so that ForgetCalls(owner) can drop it unrun.
  void Post(Call call, const void* owner);
  // Runs `call` on the main thread and returns after it has run. Exceptions propagate to the
  // sender. Throws DispatcherClosed when the dispatcher is destroyed before the call ran.
  void Send(Call call);

  // Messages to a receiver: delivered on the main thread, in the order posted. A message to no
  // receiver is dropped (SendMessage returns 0).
  void PostMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  // Returns the receiver's result, or 0 when the receiver was forgotten before it ran.
  intptr_t SendMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  // Drops queued messages for a receiver that is going away (call on the main thread). A
  // worker waiting in SendMessage to it is released with the result 0.
  void Forget(MessageReceiver* receiver);
  // Drops calls posted with this owner that have not run yet.
  void ForgetCalls(const void* owner);

  // Runs what was queued before the call, on the main thread; work queued meanwhile waits for
  // the next call, so a call that re-posts itself cannot starve the loop. Returns the number of
  // calls run; off the main thread it runs nothing. An exception from a posted call has no
  // sender to go to: it goes to HandleLoopException and the remaining calls still run.
  int ProcessMessages();
  // Blocks the main thread until work is queued, Interrupt() is called or timeout_ms passes
  // (for loops without a window system). Returns true when work is waiting.
  bool WaitForWork(uint32_t timeout_ms);
  // Ends the current or next WaitForWork early: how a finishing thread wakes a main thread
  // that waits for it while draining the queue.
  void Interrupt();

  void SetWakeUp(WakeUp* wake_up);

  Dispatcher();
  // Drops what is still queued; senders still waiting get DispatcherClosed.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

// A routine run when a thread enters the queue, outside its lock: every thread that takes or
// waits for work, and a thread other than the main one when it posts or sends. The crash
// reporter sets one to park threads while it handles a failure. Null (the default): none.
using QueueEntryHook = void (*)();
void SetQueueEntryHook(QueueEntryHook hook);

// Where an exception goes that escapes a call the main thread's loop runs for nobody who could
// take it (a posted call, a timer, a queued message): the handler set here (the application
// object sets one), else the debug output. Main thread only.
using LoopExceptionHandler = std::function<void(const std::exception_ptr& error)>;
void SetLoopExceptionHandler(LoopExceptionHandler handler);
void HandleLoopException(const std::exception_ptr& error);

// Where the crash reporter takes exceptions that escape the work of the main loop before
// anybody else does: a queued message, a posted call or a timer (kLoop: the loop's handler
// would get it), or a call that another thread sent (kSend: the sender would get it). The
// class library offers it the exceptions its application object is asked to handle
// (kHandleException: one that escaped an event handler) or to show (kAppShowException, and
// kShowException for the free routine). The hook returns true when it took the exception;
// false passes it on as before.
enum class EscapedFrom { kLoop, kSend, kHandleException, kAppShowException, kShowException };
using EscapedExceptionHook = bool (*)(const std::exception_ptr& error, EscapedFrom where);
void SetEscapedExceptionHook(EscapedExceptionHook hook);
// True when the hook took the exception (false when none is set).
bool OfferEscapedException(const std::exception_ptr& error, EscapedFrom where);

// The text of a caught exception, for debug output ("unknown exception" when it carries none).
std::string ExceptionText(const std::exception_ptr& error);

}  // namespace vt::base
