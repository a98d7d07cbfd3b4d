// The program's side of the volume helper: the devices it hands over are kept for Volume::Open,
// and its socket is held for the process's life (the helper ends when the program closes it).
#pragma once

#include "base/fd.h"

namespace vt::volume {

struct HelperListing {
  int handed = 0;
  int refused = 0;
  // The helper answered for its whole listing; false when it was refused, ended or broke.
  bool complete = false;
};

// Reads the helper's listing from `sock`, keeping each handed device (AddHandedDevice) under
// the path it was handed for. Only device nodes (paths under /dev/) are kept.
HelperListing ReceiveHelperListing(int sock);

// Reads the listing and keeps `sock` open until the process ends.
HelperListing AttachVolumeHelper(base::Fd sock);

}  // namespace vt::volume
