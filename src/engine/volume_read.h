#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vt::volume {
class Volume;
}

namespace vt::engine {

// Reads `count` bytes at byte `offset` of the volume. Returns the bytes read: 0 without a volume,
// fewer than asked at its end or when the read fails (the failure's text is in the debug output).
size_t ReadVolumeBytes(const volume::Volume* volume, void* buffer, size_t count, uint64_t offset);

// Whether `device` (a block device or an image file) is still there and reaches `end` bytes:
// false once its node or file is gone or it has shrunk below that (a detached loop device reads
// 0 bytes long; a loop device whose image was cut short keeps its size, so its file is looked
// at). Asks the file system and sysfs, never the device itself, which may be the
// volume helper's to open.
bool DevicePresent(const std::string& device, uint64_t end);

}  // namespace vt::engine
