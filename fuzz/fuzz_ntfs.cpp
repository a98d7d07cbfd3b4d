// An NTFS volume image, indexed as the program indexes a volume.
#include "volume_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vt::fuzz::IndexVolumeImage(data, size,
                                    [](uint8_t kind) { return kind == vt::engine::kKindNtfs; });
}
