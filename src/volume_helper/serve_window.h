// The helper's side of a served window (platform/volume/served_window.h says how a window is
// served, and holds the program's side).
#pragma once

#include <cstdint>
#include <functional>

#include "base/fd.h"
#include "platform/volume/volume.h"

namespace vt::volume {

// Where a served window's bytes lie: [offset, offset + length) of a device that is opened, and
// checked, for each read.
struct WindowSource {
  uint64_t offset = 0;
  uint64_t length = 0;
  // The device, open and still what was listed; invalid when it no longer is.
  std::function<base::Fd()> open;
  // True while the open device is still what was listed: asked again after each read.
  std::function<bool(int device)> still_as_listed;
};

// The helper's side: announces the window on `sock` (kWindow with the buffer), then answers
// kRead requests for bytes of the window until the program closes the socket or asks for
// anything else, or the device is no longer what was listed.
void ServeWindow(int sock, const WindowSource& source, const FileSystemInfo& info);

}  // namespace vt::volume
