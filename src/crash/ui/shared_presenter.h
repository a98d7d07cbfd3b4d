// One presenter connection used by several threads of the failing process: the box's loop that
// waits for the user, and a send thread that moves its progress alert. The connection itself is
// not made for threads, so every use goes through one lock; the loop waits in short steps and
// steps aside whenever another thread asks for the connection. Each waiter asks for the events
// of its own dialog; those of other dialogs are kept for theirs.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/win/presenter/presenter_client.h"

namespace vt::crash {

class SharedPresenter {
 public:
  explicit SharedPresenter(win::PresenterClient& client) : client_(client) {}
  SharedPresenter(const SharedPresenter&) = delete;
  SharedPresenter& operator=(const SharedPresenter&) = delete;

  // Runs `use` with the connection to itself.
  template <class Use>
  auto With(Use&& use) {
    ++waiting_;
    std::lock_guard guard(lock_);
    --waiting_;
    return std::forward<Use>(use)(client_);
  }

  // The next event of `dialog`, or the loss of the presenter (dialog 0), waiting up to
  // timeout_ms (negative: without limit), in steps short enough that other threads get their
  // turn between them.
  win::PresenterClient::Event NextFor(int dialog, int timeout_ms);

 private:
  // An event of `dialog` kept for it, or one read now; a timeout when none is there.
  win::PresenterClient::Event TakeLocked(int dialog, int timeout_ms);

  win::PresenterClient& client_;
  std::mutex lock_;
  std::deque<win::PresenterClient::Event> kept_;  // events of dialogs nobody waited for yet
  std::atomic<int> waiting_{0};
};

}  // namespace vt::crash
