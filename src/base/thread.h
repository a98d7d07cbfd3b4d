// The worker thread class the system's threads derive from.
//
// A thread object is created suspended: the creator configures it (FreeOnTerminate,
// OnTerminate, its own fields) and then calls Start or Resume. Execute does the work and checks
// Terminated() to stop early; Terminate() only sets the flag, nothing is ever killed. When
// Execute has returned (or thrown), OnTerminate runs on the main thread through the dispatcher,
// and a FreeOnTerminate thread then deletes itself.
//
// Lifetime rules:
// - A thread that was never started may be deleted at any time.
// - A started FreeOnTerminate thread belongs to itself: nobody else deletes it or waits for it.
// - Deleting a running thread that is not FreeOnTerminate terminates it and joins it. The
//   derived part is already gone by then, so a derived class whose Execute uses its own members,
//   or blocks where Terminate cannot reach it, calls Terminate() and WaitFor() in its own
//   destructor (or overrides TerminatedSet to wake its wait).
// - Waiting on the main thread (WaitFor, or the destructor) keeps running the dispatcher's
//   queue, so a worker blocked in Synchronize or in sending OnTerminate cannot deadlock it. Those
//   calls, and anything else queued meanwhile, run inside the wait.
// - OnTerminate must not delete its sender: the thread is still waiting for the handler to
//   return. A thread that should go away when done is FreeOnTerminate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/dispatcher.h"
#include "base/error.h"
#include "base/sync.h"

namespace vt::base {

// Misuse of a thread object (starting it twice, waiting for one that cannot be waited for).
class EThread : public Error {
 public:
  using Error::Error;
};

class TThread {
 public:
  using TerminateHandler = std::function<void(TThread* sender)>;

  // Created suspended. OnTerminate, Synchronize and Queue go to `dispatcher`.
  explicit TThread(Dispatcher& dispatcher = Dispatcher::Main());
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread; throws EThread when it was started before.
  void Start();
  // Starts the thread unless it was started before.
  void Resume();

  // Asks Execute to stop: sets Terminated, then calls TerminatedSet.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // Waits until the thread has ended (OnTerminate included) and returns its ReturnValue.
  // Throws EThread for a thread never started, a FreeOnTerminate thread, or its own thread.
  int WaitFor();

  bool Started() const { return started_.load(); }
  // True once Execute has returned or thrown.
  bool Finished() const { return finished_.load(); }
  int ReturnValue() const { return return_value_.load(); }

  // The text of the exception that escaped Execute; empty when none did.
  std::string FatalException() const;

  // Read when Execute has ended; set these before starting the thread.
  void SetFreeOnTerminate(bool free_on_terminate);
  bool FreeOnTerminate() const;
  void SetOnTerminate(TerminateHandler handler);

 protected:
  virtual void Execute() = 0;
  // Called by Terminate on the calling thread, after the flag is set: a thread that blocks in a
  // wait of its own overrides it to wake that wait.
  virtual void TerminatedSet() {}

  // Runs `call` on the main thread and waits for it; its exceptions come back here.
  void Synchronize(Dispatcher::Call call);
  // Queues `call` for the main thread and goes on. Calls not yet run when the object is deleted
  // by its owner are dropped (they may refer to it); a FreeOnTerminate thread waits for its
  // queued calls before it deletes itself.
  void Queue(Dispatcher::Call call);
  void SetReturnValue(int value) { return_value_.store(value); }
  // The dispatcher the thread was created with.
  Dispatcher& GetDispatcher() const { return dispatcher_; }

 private:
  void Launch(uint64_t creation_address);  // with thread_m_ held
  void Run();
  void RunExecute();
  void RunOnTerminate(bool free_on_terminate);
  void WaitUntilFinished();
  void Join();

  Dispatcher& dispatcher_;

  std::mutex thread_m_;  // guards thread_
  std::thread thread_;

  mutable std::mutex m_;  // guards the fields below it
  bool free_on_terminate_ = false;
  TerminateHandler on_terminate_;
  std::string fatal_exception_;
  bool self_freeing_ = false;

  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> queued_{false};
  std::atomic<int> return_value_{0};
  Event ended_;  // set when the thread has nothing left to do but exit
};

}  // namespace vt::base
