// Devices this process was handed open, by their paths. The program runs as the user, who may
// not open the disks; the volume helper opens them as root and hands the descriptors over, and
// every open of such a path (Volume::Open) reads through the handed descriptor instead.
#pragma once

#include <string>
#include <vector>

#include "base/fd.h"

namespace vt::volume {

// Keeps `fd` as the open device at `path`, for the process's life (replacing an earlier one).
void AddHandedDevice(const std::string& path, base::Fd fd);
// A new descriptor (close-on-exec) of the device handed for `path`; -1 when none was.
int DuplicateHandedDevice(const std::string& path);
// The paths handed so far, in order.
std::vector<std::string> HandedDevicePaths();
// Forgets every handed device (tests).
void ClearHandedDevices();

}  // namespace vt::volume
