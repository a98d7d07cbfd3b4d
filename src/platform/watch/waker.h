// Wakes a source's blocking read from another thread: an eventfd polled beside the source's own
// descriptor. A wake-up stays pending until the reader takes it.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/watch/change_source.h"

namespace vt::watch {

class Waker {
 public:
  Waker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Waker() {
    if (fd_ >= 0) ::close(fd_);
  }
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  bool Valid() const { return fd_ >= 0; }
  void Wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }
  void Stop() {
    stopped_.store(true);
    Wake();
  }
  bool Stopped() const { return stopped_.load(); }

  // Waits until `fd` is readable (kData), a wake-up (kWoken, or kFailed once stopped) or an
  // error (kFailed).
  ReadResult::Status Wait(int fd) {
    for (;;) {
      if (stopped_.load()) return ReadResult::kFailed;
      pollfd p[2] = {{fd_, POLLIN, 0}, {fd, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return ReadResult::kFailed;
      }
      if (p[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(fd_, &count, sizeof count);
        return stopped_.load() ? ReadResult::kFailed : ReadResult::kWoken;
      }
      if (p[1].revents & (POLLERR | POLLNVAL)) return ReadResult::kFailed;
      return ReadResult::kData;
    }
  }

 private:
  int fd_;
  std::atomic<bool> stopped_{false};
};

}  // namespace vt::watch
