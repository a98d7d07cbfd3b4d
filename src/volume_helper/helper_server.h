// The volume helper's side of the socket pair: it runs as root and gives the program the NTFS
// and FAT volumes of this machine's disks, and nothing else. A probe in an unprivileged child
// decides what each device holds, and the parent checks its answer against the partition entries
// and the boot sector it names; every look the parent takes at a device for this is bounded in
// time (device_look.h). Every volume is served bounded to its window (served_window.h), and only
// while its device is still what was listed (listed_volume.h); no device node is ever handed.
// Device-mapper and md devices are not given.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume/physical_drive.h"
#include "volume_helper/helper_watch.h"
#include "volume_helper/listed_volume.h"
#include "volume_helper/probe_child.h"

namespace vt::volume {

// A volume the helper gives: partition `number` (0: all of it) of `device` at `offset` for
// `length` bytes, and who the device was and what its boot sector said when it was listed.
struct GrantedVolume {
  std::string device;
  uint32_t number = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  FileSystemInfo info;
  ListedIdentity identity;
};

// How long the helper waits for a look at a device for its listing; a device that has not
// answered by then is left out of it, as unreadable. Long enough for a disk to spin up.
inline constexpr std::chrono::milliseconds kDeviceLookLimit = std::chrono::seconds(10);

// True when the volume's device is still the one listed, with the same boot sector at the
// volume's start, as a look within `limit` finds it: asked before its mount is watched.
bool StillAsListed(const GrantedVolume& volume, std::chrono::milliseconds limit = kDeviceLookLimit);

// The NTFS and FAT volumes of the disks of `sources` (images are never the helper's), listed
// once, as a helper lists them.
std::vector<GrantedVolume> ListGrantedVolumes(
    const DriveSources& sources, const ProbeWork& probe, std::chrono::milliseconds probe_limit,
    std::chrono::milliseconds look_limit = kDeviceLookLimit);

struct HelperOptions {
  DriveSources sources;
  // Forward the changes of the mounted volumes it gives.
  bool watch_changes = false;
  // Where the one-helper-per-user lock lives; empty: no lock.
  std::string lock_file;
  // The user served, whose uid keys the lock: a hello with other credentials is refused. None:
  // the hello's own.
  std::optional<uint32_t> owner;
  // A program that says no hello within this time gets none back: the helper ends.
  std::chrono::milliseconds hello_limit = std::chrono::seconds(10);
  ProbeWork probe = ProbeDevice;
  std::chrono::milliseconds probe_limit = std::chrono::seconds(20);
  std::chrono::milliseconds look_limit = kDeviceLookLimit;
  // The listing is made again, on a device or mount change, at most this often.
  std::chrono::milliseconds refresh_interval = std::chrono::seconds(2);
  // A window whose first blocks also hold another file system's signature is not given. Only
  // tests turn this off, where a FAT boot sector on ext4 stands in for a FAT volume that the
  // kernel mounts (its FAT driver is not there).
  bool refuse_other_signatures = true;
  // Which mount types read a listed file system: only the kernel's NTFS and FAT drivers.
  MountWatch::TypeFits mount_type_fits = MountTypeFits;
};

// The one-helper-per-user lock: a byte at `uid` of a root-owned file no one else may write
// (created when missing). Invalid when another helper holds it or the file is not root's alone.
base::Fd HoldUserLock(const std::string& file, uint32_t uid);

// Exit statuses of the helper.
enum : int {
  kHelperDone = 0,      // the program closed the socket
  kHelperBroken = 1,    // a request that is not one, or a socket that broke
  kHelperMismatch = 3,  // the program speaks another protocol version
  kHelperBusy = 4,      // another helper serves this user
  kHelperStranger = 5,  // the hello came from another user than the one served
};

// Takes the program's kHello (with its credentials), answers with its own, names every volume
// it gives (kVolume), starts forwarding changes, sends kListEnd, and answers kOpen requests
// (kServed or kRefused) until the program closes the socket.
int ServeVolumeHelper(int sock, const HelperOptions& options);

}  // namespace vt::volume
