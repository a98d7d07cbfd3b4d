// The volumes the helper gives this process, as its listing named them. The program runs as the
// user, who may not open the disks; the volume helper (root) gives NTFS and FAT volumes only, and
// every open of such a window (Volume::Open) asks it at that moment, and it serves the window's
// bytes; it never hands a device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fd.h"
#include "platform/volume/served_window.h"

namespace vt::volume {

// A volume the helper gives: partition `number` (0: the whole device) of `device`, at `offset`
// for `length` bytes of that device.
struct GivenVolume {
  std::string device;
  uint32_t number = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string file_system;

  bool operator==(const GivenVolume&) const = default;
};

// What the helper answered for an open: a served window; none when it refused or has gone.
struct HelperGrant {
  std::unique_ptr<ServedWindow> served;
};
using GrantRequester = std::function<HelperGrant(const GivenVolume& volume)>;

// Puts the helper's listing in place, with the way to ask it for a volume.
void SetGivenVolumes(std::vector<GivenVolume> volumes, GrantRequester requester);
// The listing in place; empty when no helper answered.
std::vector<GivenVolume> GivenVolumes();
// True once a helper's whole listing is in place.
bool HelperListed();
// The helper's answer for the window at `offset` of `path` (without a length: as listed); none
// when its listing does not name that window, so the path is opened as any other.
std::optional<HelperGrant> AskHelperFor(const std::string& path, uint64_t offset,
                                        std::optional<uint64_t> length);
// True when a helper's whole listing is in place and leaves out the window at `offset` of the
// device `path`: the helper found no NTFS or FAT volume there to give.
bool HelperLeftOut(const std::string& path, uint64_t offset);
// Forgets the listing (tests).
void ClearGivenVolumes();

}  // namespace vt::volume
