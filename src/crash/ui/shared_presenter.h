// One presenter connection used by several threads of the failing process: the box's loop that
// waits for the user, and a send thread that moves its progress alert. The connection itself is
// not made for threads, so every use goes through one lock; the loop waits in short steps and
// steps aside whenever another thread asks for the connection.
#pragma once

#include <atomic>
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

  // The next event, waiting up to timeout_ms (negative: without limit), in steps short enough
  // that other threads get their turn between them.
  win::PresenterClient::Event Next(int timeout_ms);

 private:
  win::PresenterClient& client_;
  std::mutex lock_;
  std::atomic<int> waiting_{0};
};

}  // namespace vt::crash
