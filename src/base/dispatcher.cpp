/*
 * Queues calls and messages and runs them on the main thread in the order they came. Posting and
 * sending both append an Item under the queue's mutex; a sender also links a state on its own
 * stack and blocks until that is completed. ProcessMessages pops one item at a time and runs it
 * with the mutex released. An exception is offered to the hook first, then goes to the sender if
 * there is one, else to the loop's handler. Items dropped unrun still complete their senders, so
 * these do not wait for ever.
 */
#include "base/dispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_output.h"
#include "base/sync.h"

namespace vt::base {

// Named, not unnamed: Dispatcher::Impl, a type every unit may name, holds the queue's items.
namespace dispatch {

// Where a sender waits. It lives on the sender's stack; whoever completes it touches it only
// under its own lock, so the sender may return the moment it sees `done`.
struct SendState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  intptr_t result = 0;
  std::exception_ptr error;

  void Complete(intptr_t r, std::exception_ptr e) {
    std::lock_guard g(m);
    result = r;
    error = std::move(e);
    done = true;
    cv.notify_all();
  }

  void Wait() {
    std::unique_lock g(m);
    cv.wait(g, [this] { return done; });
  }
};

// Either a message, when receiver is set, or a call. A null send means that nobody waits for the
// outcome.
struct Item {
  uint64_t seq = 0;
  Dispatcher::Call call;
  MessageReceiver* receiver = nullptr;
  uint32_t msg = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  const void* owner = nullptr;
  SendState* send = nullptr;
};

}  // namespace dispatch

namespace {

using dispatch::Item;
using dispatch::SendState;

std::atomic<EscapedExceptionHook> g_escaped_hook{nullptr};

bool TakenByHook(const std::exception_ptr& error, EscapedFrom where) {
  EscapedExceptionHook hook = g_escaped_hook.load();
  return hook && hook(error, where);
}

void Run(Item& item) {
  intptr_t result = 0;
  std::exception_ptr error;
  try {
    if (item.receiver) {
      result = item.receiver->HandleMessage(item.msg, item.wparam, item.lparam);
    } else {
      item.call();
    }
  } catch (...) {
    // Caught so that a sender is completed even when the call throws; otherwise it would stay
    // blocked in Wait.
    error = std::current_exception();
  }
  if (item.send) {
    // A sender on another thread: taken by the hook, the sender goes on without it.
    if (error && TakenByHook(error, EscapedFrom::kSend)) error = nullptr;
    item.send->Complete(result, std::move(error));
  } else if (error) {
    HandleLoopException(error);
  }
}

// Releases the senders among dropped items; their calls are destroyed with the vector,
// outside the queue's lock.
void Release(std::vector<Item>& dropped, const std::exception_ptr& error) {
  for (Item& item : dropped) {
    if (item.send) item.send->Complete(0, error);
  }
}

std::atomic<QueueEntryHook> g_queue_entry_hook{nullptr};

void EnterQueue() {
  // The acquire pairs with the release in SetQueueEntryHook: what the setting thread wrote before
  // it is visible to the hook.
  if (QueueEntryHook hook = g_queue_entry_hook.load(std::memory_order_acquire)) hook();
}

void EnterQueueOffMain(const Dispatcher& d) {
  if (!d.IsMainThread()) EnterQueue();
}

}  // namespace

void SetQueueEntryHook(QueueEntryHook hook) {
  g_queue_entry_hook.store(hook, std::memory_order_release);
}

struct Dispatcher::Impl {
  std::mutex m;
  std::condition_variable work_cv;
  std::deque<Item> queue;
  // Given out under the lock, so the queue is sorted by seq, and removing items from the middle
  // keeps it so.
  uint64_t next_seq = 0;
  // Stays set until a WaitForWork consumes it, so an interrupt that comes before the wait is not
  // lost.
  bool interrupted = false;
  std::atomic<std::thread::id> main_id{std::this_thread::get_id()};
  WakeUp* wake_up = nullptr;

  // Wakes under the lock: once it is released a sender no longer touches the dispatcher, so
  // a dispatcher torn down while it waits is not used after it is gone, and SetWakeUp(nullptr)
  // ends all use of the previous wake-up.
  void Enqueue(Item item) {
    std::lock_guard g(m);
    item.seq = next_seq++;
    queue.push_back(std::move(item));
    work_cv.notify_one();
    if (wake_up) wake_up->Wake();
  }

  // Takes the front item when it was queued before `limit`.
  bool PopBefore(uint64_t limit, Item& out) {
    std::lock_guard g(m);
    // The front item has the lowest number, so when it is too new, so are all behind it.
    if (queue.empty() || queue.front().seq >= limit) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
  }

  // Moves the matching items out and leaves the rest in order. The caller destroys them after the
  // lock is released, since the destructor of something a call captured may use the dispatcher
  // again.
  template <typename Pred>
  std::vector<Item> TakeIf(Pred pred) {
    std::vector<Item> taken;
    std::lock_guard g(m);
    for (auto it = queue.begin(); it != queue.end();) {
      if (pred(*it)) {
        taken.push_back(std::move(*it));
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }
};

Dispatcher& Dispatcher::Main() {
  static Dispatcher* main = new Dispatcher;
  return *main;
}

Dispatcher::Dispatcher() : impl_(new Impl) {}

Dispatcher::~Dispatcher() {
  std::vector<Item> dropped = impl_->TakeIf([](const Item&) { return true; });
  Release(dropped, std::make_exception_ptr(DispatcherClosed()));
  // Destroys the dropped calls while impl_ still exists, because their captured objects may reach
  // for the queue as they go.
  dropped.clear();
  delete impl_;
}

void Dispatcher::BindToCurrentThread() {
  impl_->main_id.store(std::this_thread::get_id());
}

bool Dispatcher::IsMainThread() const {
  return impl_->main_id.load() == std::this_thread::get_id();
}

void Dispatcher::Post(Call call) {
  Post(std::move(call), nullptr);
}

void Dispatcher::Post(Call call, const void* owner) {
  EnterQueueOffMain(*this);
  Item item;
  item.call = std::move(call);
  item.owner = owner;
  impl_->Enqueue(std::move(item));
}

void Dispatcher::Send(Call call) {
  if (IsMainThread()) {
    // Queuing here would block the very thread that drains the queue. Run inline, the call
    // overtakes work already waiting, and its exception reaches the caller without passing the
    // hook.
    call();
    return;
  }
  EnterQueue();
  SendState state;
  Item item;
  item.call = std::move(call);
  item.send = &state;
  impl_->Enqueue(std::move(item));
  // There is no timeout: the main thread must keep processing messages, and a sender that holds a
  // lock which queued work needs would block both threads.
  state.Wait();
  if (state.error) std::rethrow_exception(state.error);
}

void Dispatcher::PostMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam,
                             intptr_t lparam) {
  if (!receiver) return;
  EnterQueueOffMain(*this);
  Item item;
  item.receiver = receiver;
  item.msg = msg;
  item.wparam = wparam;
  item.lparam = lparam;
  impl_->Enqueue(std::move(item));
}

intptr_t Dispatcher::SendMessage(MessageReceiver* receiver, uint32_t msg, uintptr_t wparam,
                                 intptr_t lparam) {
  if (!receiver) return 0;
  if (IsMainThread()) return receiver->HandleMessage(msg, wparam, lparam);
  EnterQueue();
  SendState state;
  Item item;
  item.receiver = receiver;
  item.msg = msg;
  item.wparam = wparam;
  item.lparam = lparam;
  item.send = &state;
  impl_->Enqueue(std::move(item));
  state.Wait();
  if (state.error) std::rethrow_exception(state.error);
  return state.result;
}

void Dispatcher::Forget(MessageReceiver* receiver) {
  // Finds only what is still queued. A message already popped is beyond reach, hence the main
  // thread: there, none can be running unless it made this call itself.
  std::vector<Item> dropped =
      impl_->TakeIf([receiver](const Item& item) { return item.receiver == receiver; });
  Release(dropped, nullptr);
}

void Dispatcher::ForgetCalls(const void* owner) {
  // Calls posted without an owner carry null, so a null here would match and drop all of them.
  if (!owner) return;
  std::vector<Item> dropped =
      impl_->TakeIf([owner](const Item& item) { return !item.receiver && item.owner == owner; });
  Release(dropped, nullptr);
}

int Dispatcher::ProcessMessages() {
  EnterQueue();
  if (!IsMainThread()) return 0;  // calls run on the main thread or not at all
  uint64_t limit;
  {
    std::lock_guard g(impl_->m);
    if (impl_->queue.empty()) return 0;
    // With items 5 and 6 queued, next_seq is 7: those two run, and a call they post gets number 7
    // and stays. A nested ProcessMessages takes a newer limit and may run it earlier; the outer
    // loop then finds nothing below its own limit and ends.
    limit = impl_->next_seq;
  }
  int count = 0;
  Item item;
  while (impl_->PopBefore(limit, item)) {
    Run(item);
    // Destroys the finished call now, outside the lock. Otherwise the next PopBefore would do it
    // by assignment with the mutex held, and a captured object that posts from its destructor
    // would deadlock.
    item = Item();
    ++count;
  }
  return count;
}

bool Dispatcher::WaitForWork(uint32_t timeout_ms) {
  EnterQueue();
  std::unique_lock g(impl_->m);
  auto ready = [this] { return !impl_->queue.empty() || impl_->interrupted; };
  if (timeout_ms == kInfinite) {
    impl_->work_cv.wait(g, ready);
  } else {
    impl_->work_cv.wait_for(g, std::chrono::milliseconds(timeout_ms), ready);
  }
  // Cleared whatever ended the wait. After Interrupt() on an empty queue, the next
  // WaitForWork(1000) returns false at once, and the one after it waits again.
  impl_->interrupted = false;
  return !impl_->queue.empty();
}

void Dispatcher::Interrupt() {
  std::lock_guard g(impl_->m);
  impl_->interrupted = true;
  impl_->work_cv.notify_all();
}

// Only items queued from now on wake the new object; those already waiting do not.
void Dispatcher::SetWakeUp(WakeUp* wake_up) {
  std::lock_guard g(impl_->m);
  impl_->wake_up = wake_up;
}

namespace {
LoopExceptionHandler& LoopHandler() {
  static LoopExceptionHandler handler;
  return handler;
}
}  // namespace

void SetLoopExceptionHandler(LoopExceptionHandler handler) {
  LoopHandler() = std::move(handler);
}

void SetEscapedExceptionHook(EscapedExceptionHook hook) {
  g_escaped_hook.store(hook);
}

bool OfferEscapedException(const std::exception_ptr& error, EscapedFrom where) {
  return error && TakenByHook(error, where);
}

void HandleLoopException(const std::exception_ptr& error) {
  if (!error) return;
  if (TakenByHook(error, EscapedFrom::kLoop)) return;
  // Works on a copy, so the handler may replace itself through SetLoopExceptionHandler while it
  // runs.
  if (LoopExceptionHandler handler = LoopHandler()) {
    handler(error);
    return;
  }
  DebugOutput("Unhandled exception in the message loop: " + ExceptionText(error));
}

std::string ExceptionText(const std::exception_ptr& error) {
  if (!error) return std::string();
  try {
    // Rethrowing is the way to get at the object behind an exception_ptr. An empty text, or a
    // thrown value such as an int, falls through to the fixed wording below.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (e.what() && *e.what()) return e.what();
  } catch (...) {
  }
  return "unknown exception";
}

}  // namespace vt::base
