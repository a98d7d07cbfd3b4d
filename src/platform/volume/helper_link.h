// The program's side of the volume helper: the devices it hands over are kept for Volume::Open,
// the changes it forwards go to the forwarded change sources, and its socket is held for the
// process's life (the helper ends when the program closes it).
#pragma once

#include "base/fd.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {

struct HelperListing {
  int handed = 0;
  int refused = 0;
  // The helper answered for its whole listing; false when it was refused, ended or broke.
  bool complete = false;
};

// Reads the helper's listing from `sock`, keeping each handed device (AddHandedDevice) under
// the path it was handed for (only device nodes, paths under /dev/, are kept); the volumes it
// watches and changes sent meanwhile go to TakeChange.
HelperListing ReceiveHelperListing(int sock);

// Hands a change record (kWatching, kChange, kOverflow) to the forwarded change sources.
void TakeChange(const HelperRecord& record);
// Takes change records from `sock` until the helper closes it, then ends every forwarded
// source.
void ForwardHelperChanges(int sock);

// Reads the listing and, once it is whole, takes the helper's changes on a thread of their
// own, keeping `sock` open until the process ends.
HelperListing AttachVolumeHelper(base::Fd sock);

}  // namespace vt::volume
