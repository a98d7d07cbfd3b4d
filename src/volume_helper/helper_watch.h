// The volume helper's forwarding of changes: fanotify needs root, so the helper watches the
// mounted volumes it gives (and no other file system) and sends every change to the program as
// a kChange record, an overflow as kOverflow. It follows the mount table: a volume that unmounts
// loses its watch (nothing the helper holds keeps a mount busy), and one mounted again, or later,
// is watched anew, with an overflow that has the program scan it again.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/watch/change_source.h"

namespace vt::volume {

// Sends the changes in one read of a change source (entries as notify_buffer.h lays them out)
// as kChange records; false when the socket refused one. Entries that do not fit the read
// end it.
bool ForwardEntries(int sock, const std::string& root, std::span<const uint8_t> read);

// A whole device the helper gives, with the file system it was listed with ("NTFS", "FAT32"...).
struct GivenDevice {
  std::string device;
  std::string file_system;
};

// True when a mount of type `mount_type` (mountinfo's, "vfat", "ntfs3"...) reads a volume listed
// as `file_system`: the kernel's own drivers for NTFS and FAT. A device mounted with another
// driver is not what was listed, whatever its boot sector says now.
bool MountTypeFits(std::string_view file_system, std::string_view mount_type);

class MountWatch {
 public:
  using TypeFits = std::function<bool(std::string_view file_system, std::string_view mount_type)>;

  // `devices` gives the volumes the helper gives now; `mounts_changed` is called at each change
  // of the mount table and returns once `devices` gives what the devices hold since, before any
  // new mount is looked at. A mount is watched only when `fits` takes its type for the
  // device's file system.
  MountWatch(int sock, std::string mountinfo, std::function<std::vector<GivenDevice>()> devices,
             std::function<void()> mounts_changed, TypeFits fits = MountTypeFits)
      : sock_(sock),
        mountinfo_(std::move(mountinfo)),
        devices_(std::move(devices)),
        mounts_changed_(std::move(mounts_changed)),
        fits_(std::move(fits)) {}
  ~MountWatch();
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;

  // Watches the given volumes mounted now (kWatching for each), then follows the mount table.
  void Start();

 private:
  struct Watch {
    std::string root;
    uint64_t mount_id = 0;
    std::unique_ptr<watch::ChangeSource> source;
    std::thread thread;
  };

  // Ends the watches whose mounts went and starts those of given volumes mounted now.
  void Update();
  void Forward(std::string root, watch::ChangeSource* source);
  void FollowMounts();

  const int sock_;
  const std::string mountinfo_;
  const std::function<std::vector<GivenDevice>()> devices_;
  const std::function<void()> mounts_changed_;
  const TypeFits fits_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Watch>> watches_;
  std::set<std::string> watched_before_;
  std::thread follower_;
  std::atomic<bool> stopping_{false};
  int stop_fd_ = -1;
};

}  // namespace vt::volume
