// The program's side of the volume helper: it says hello, takes the helper's listing of the
// volumes it gives (handed_devices.h), and then asks for a volume each time one is opened; the
// changes the helper forwards go to the forwarded change sources. The socket is held for the
// process's life (the helper ends when the program closes it).
#pragma once

#include "base/fd.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {

// How the helper answered the start.
enum class HelperStatus {
  kReady,            // its whole listing came
  kVersionMismatch,  // it speaks another protocol: the installed helper belongs to another
                     // build, and running scripts/setup.sh again installs this one's
  kBusy,             // another helper serves this user already
  kBroken,           // it ended, or said what it may not, before its listing's end
};

struct HelperListing {
  HelperStatus status = HelperStatus::kBroken;
  int given = 0;  // volumes its listing names
  bool complete() const { return status == HelperStatus::kReady; }
};

// Reads the helper's hello and listing from `sock` (after SendHello), keeping the volumes it
// names that are device nodes (paths under /dev/); changes sent meanwhile go to TakeChange.
HelperListing ReceiveHelperListing(int sock);

// Hands a change record (kWatching, kChange, kOverflow) to the forwarded change sources.
void TakeChange(const HelperRecord& record);

// Says hello, reads the listing and, once it is whole, puts it in place for Volume::Open and
// takes the helper's answers and changes on a thread of its own, keeping `sock` open until the
// process ends.
HelperListing AttachVolumeHelper(base::Fd sock);

}  // namespace vt::volume
