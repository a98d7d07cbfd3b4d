// The volume helper's side of the socket pair: it runs as root, lists the disks by the volume
// layer's own rules, and hands each listed device to the program read-only. It takes no path
// from the program but to name a device of that listing.
#pragma once

#include <string>
#include <vector>

#include "platform/volume/physical_drive.h"

namespace vt::volume {

// The device nodes the helper may hand over: every disk of ListPhysicalDrives (without images)
// and the partition, device-mapper and md devices of their volumes.
std::vector<std::string> ListedDevices(const DriveSources& sources);

// Hands every listed device (kDevice with its descriptor, or kRefused), starts forwarding the
// changes of the mounted ones with `watch_changes` (MountWatch: kWatching for each), then sends
// kListEnd, and
// answers kOpen requests for listed devices in the same way (anything else is refused) until
// the program closes the socket. Ends early on a request that is not well formed. The exit
// status for the helper: 0 when the program closed the socket, else 1.
int ServeVolumeHelper(int sock, const DriveSources& sources, bool watch_changes = false);

}  // namespace vt::volume
