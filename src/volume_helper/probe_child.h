// What a device holds, decided without privilege. The helper runs as root and parses nothing:
// it opens the device and hands the descriptor to a child that drops to an account of no one's
// (no groups, no capabilities, no_new_privs, small limits, no other descriptor, and a seccomp
// filter that allows only the calls a probe needs, and no ioctl that reaches a driver), reads the
// partition table and boot sectors there, and answers in helper records. The parent trusts only
// that short answer, checked, and gives up on a child that crashes, hangs or says too much.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::volume {

// The account the child runs as.
inline constexpr uint32_t kProbeUid = 65534;
inline constexpr uint32_t kProbeGid = 65534;

struct ProbeRequest {
  int device = -1;  // read-only; in the child, the descriptor the work reads
  uint64_t size = 0;
  uint32_t sector_size = 512;
  // True: the device is a disk whose partitions have no devices of their own, so its table is
  // read; false: it is one volume.
  bool read_table = false;
};

// A volume the child found: partition `number` (0: the whole device) at `offset` for `length`
// bytes, with its file system's name ("NTFS", "FAT32", ...) and label.
struct ProbedVolume {
  uint32_t number = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string file_system;
  std::string label;
};

// The child's work: reads request.device and sends kVolume records, then kListEnd, to `answer`.
using ProbeWork = std::function<void(const ProbeRequest& request, int answer)>;
// The work the helper uses: the table (when asked) and libblkid on each volume.
void ProbeDevice(const ProbeRequest& request, int answer);

// Runs `work` in an unprivileged child on `request` and returns what it answered; none when
// the child could not be made, ended before its answer was whole, answered out of bounds, or
// outlived `limit` (it is then killed).
std::optional<std::vector<ProbedVolume>> ProbeInChild(
    const ProbeRequest& request, const ProbeWork& work = ProbeDevice,
    std::chrono::milliseconds limit = std::chrono::seconds(20));

// True for the file systems the helper gives: NTFS and FAT.
bool IsGivenFileSystem(const std::string& name);

}  // namespace vt::volume
