// The volume helper's forwarding of changes: fanotify needs root, so the helper watches each
// listed volume that is mounted (at its file system's root) and sends every change to the
// program as a kChange record, an overflow as kOverflow. It follows the mount table, so a
// listed volume mounted later is watched too.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/volume/physical_drive.h"
#include "platform/watch/change_source.h"

namespace vt::volume {

// Sends the changes in one read of a change source (entries as notify_buffer.h lays them out)
// as kChange records; false when the socket refused one. Entries that do not fit the read
// end it.
bool ForwardEntries(int sock, const std::string& root, std::span<const uint8_t> read);

class MountWatch {
 public:
  MountWatch(int sock, DriveSources sources) : sock_(sock), sources_(std::move(sources)) {}
  ~MountWatch();
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;

  // Watches the listed volumes mounted now (kWatching for each), then follows the mount table.
  void Start();

 private:
  void WatchMounted();
  void Forward(std::string root, watch::ChangeSource* source);
  void FollowMounts();

  const int sock_;
  const DriveSources sources_;
  std::mutex mutex_;
  std::set<std::string> watched_;
  std::vector<std::unique_ptr<watch::ChangeSource>> sources_open_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_{false};
  int stop_fd_ = -1;
};

}  // namespace vt::volume
