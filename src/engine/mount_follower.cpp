/*
 * Keeps volumes in step with the mount table. The constructor passes them the table's entries
 * once, on the caller's thread; after Start, a second thread sleeps in poll and does the same when
 * the table changes. The destructor writes to an eventfd polled beside the table, which ends that
 * thread.
 */
#include "engine/mount_follower.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/fd.h"
#include "base/mount_points.h"
#include "base/thread_start.h"

namespace vt::engine {

TMountFollower::TMountFollower(std::vector<TDiskObject*> volumes, std::string mount_info)
    : volumes_(std::move(volumes)),
      mount_info_(std::move(mount_info)),
      stop_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  Check();
}

TMountFollower::~TMountFollower() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
    // Joined before the close below, so the thread never polls a closed or reused descriptor.
    thread_.join();
  }
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void TMountFollower::Start() {
  // Without the eventfd nothing could end the thread, so none is started.
  if (stop_fd_ >= 0 && !thread_.joinable())
    thread_ = base::StartThread("mount follower", [this] { Run(); });
}

void TMountFollower::Check() {
  std::vector<base::MountEntry> mounts = base::ReadMountInfo(mount_info_);
  for (TDiskObject* volume : volumes_) volume->FollowMount(mounts);
}

// The kernel marks the mount table's file with POLLPRI after each change of it.
void TMountFollower::Run() {
  base::Fd table(::open(mount_info_.c_str(), O_RDONLY | O_CLOEXEC));
  if (table.get() < 0) return;
  for (;;) {
    pollfd p[2] = {{stop_fd_, POLLIN, 0}, {table.get(), POLLPRI, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[0].revents) return;
    if (p[1].revents & POLLNVAL) return;
    if (p[1].revents & (POLLPRI | POLLERR)) Check();
  }
}

}  // namespace vt::engine
