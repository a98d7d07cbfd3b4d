#include "engine/volume_read.h"

#include "platform/volume/volume.h"

namespace vt::engine {

size_t ReadVolumeBytes(const volume::Volume* volume, void* buffer, size_t count, uint64_t offset) {
  if (!volume || !buffer) return 0;
  return volume->Read(buffer, count, offset);
}

}  // namespace vt::engine
