// The partition entries the helper's root process takes from a disk's table itself, to check a
// probe child's answer against, for a loop device whose partitions the kernel did not read (one
// attached without its partition scan). It parses nothing a child could not: it reads fixed places
// and follows no chain: the four primary entries of the MBR in sector 0, and the entries of the
// GPT's array at the place its header at LBA 1 names. A logical partition inside an extended one
// is found only by following the chain of extended boot records, so it is not given on such a
// device; one attached with its partition scan (as the desktop's disk service attaches images) has
// the kernel's own partitions, which are.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "volume_helper/device_look.h"

namespace vt::volume {

// Bytes from the disk's start.
struct TableEntry {
  uint64_t start = 0;
  uint64_t size = 0;
};

// The MBR's primary entries in sector 0; none without its boot signature.
std::vector<TableEntry> PrimaryEntries(std::string_view sector0, uint32_t sector_size);
// Where the GPT's entry array lies, from `header` (the sector at LBA 1); none without a GPT
// header there.
std::optional<DeviceExtent> GptEntryArray(std::string_view header, uint32_t sector_size);
// The used entries of the array read at GptEntryArray(header).
std::vector<TableEntry> GptEntries(std::string_view array, std::string_view header,
                                   uint32_t sector_size);

}  // namespace vt::volume
