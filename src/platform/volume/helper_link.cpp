#include "platform/volume/helper_link.h"

#include <string>

#include "base/debug_output.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {

namespace {

// The helper opens device nodes only; a descriptor named otherwise would stand in for a path
// the user's own opens should decide, so it is not kept.
bool IsDeviceNode(const std::string& path) {
  return path.starts_with("/dev/") && path.find("/../") == std::string::npos;
}

}  // namespace

HelperListing ReceiveHelperListing(int sock) {
  HelperListing listing;
  for (;;) {
    HelperRecord record;
    base::Fd fd(-1);
    if (ReceiveRecord(sock, record, fd) != ReceiveStatus::kRecord) return listing;
    switch (record.kind) {
      case HelperKind::kListEnd:
        listing.complete = true;
        return listing;
      case HelperKind::kDevice:
        if (fd.get() >= 0 && IsDeviceNode(record.texts[0])) {
          AddHandedDevice(record.texts[0], std::move(fd));
          ++listing.handed;
          break;
        }
        [[fallthrough]];
      case HelperKind::kRefused:
        base::DebugOutput("The volume helper did not hand over " + record.texts[0]);
        ++listing.refused;
        break;
      default:
        break;  // changes before the listing's end are not asked for yet
    }
  }
}

HelperListing AttachVolumeHelper(base::Fd sock) {
  HelperListing listing = ReceiveHelperListing(sock.get());
  static base::Fd* held = nullptr;
  delete held;
  held = new base::Fd(std::move(sock));
  return listing;
}

}  // namespace vt::volume
