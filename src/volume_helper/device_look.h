// Every look the helper's root process takes at a device for its listing: its opening, its
// identity and the few bytes the parent checks itself. A device can stop answering (a loop device
// over a file of a FUSE server that stopped, a failing stick): a read of it then sleeps in the
// kernel, where no signal and no time limit reaches it. So the look is taken in a short-lived
// child, which reads raw bytes and parses nothing, and the parent waits for its answer until a
// deadline and then goes on without it (abandoned_children.h), holding no lock that anyone else
// waits for.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fd.h"
#include "volume_helper/listed_volume.h"

namespace vt::volume {

// `count` bytes at `offset` of the device.
struct DeviceExtent {
  uint64_t offset = 0;
  uint32_t count = 0;
};

// The most bytes one look reads.
inline constexpr size_t kMaxLookBytes = 1 << 20;

struct DeviceLook {
  enum class Status {
    kRead,       // what was asked is below
    kNotOpened,  // the node could not be opened, or is neither a block device nor a file
    kNoAnswer,   // the child did not answer in time, or an earlier one is still stuck
  };
  Status status = Status::kNoAnswer;
  base::Fd device{-1};  // open read-only: the one given, or the one the child opened
  DeviceIdentity identity;
  std::vector<std::string> bytes;  // per extent asked; shorter at the device's end
};

// Opens `node` (or, when `open` is valid, uses that descriptor of it), reads its identity and
// `extents`, in a child that it waits for `limit` at most. No child is started for a node that an
// earlier child still sleeps on, nor while too many are stuck.
DeviceLook LookAtDevice(const std::string& node, int open, const std::vector<DeviceExtent>& extents,
                        std::chrono::milliseconds limit);

}  // namespace vt::volume
