#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::volume {
class Volume;
}

namespace vt::engine {

// Reads `count` bytes at byte `offset` of the volume. Returns the bytes read: 0 without a volume,
// fewer than asked at its end or when the read fails (the failure's text is in the debug output).
size_t ReadVolumeBytes(const volume::Volume* volume, void* buffer, size_t count, uint64_t offset);

}  // namespace vt::engine
