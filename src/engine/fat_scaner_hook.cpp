#include "engine/disk_object.h"

namespace vt::engine {

// The FAT scanners plug in here (TFat12Scaner for kinds 1 and 2, TFat32Scaner for kind 3).
// Until they do, FAT volumes are classified but have no scanner.
std::unique_ptr<TDiskScaner> CreateFatScaner(TDiskObject&, uint8_t) {
  return nullptr;
}

}  // namespace vt::engine
