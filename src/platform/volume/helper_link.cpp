#include "platform/volume/helper_link.h"

#include <string>

#include "base/debug_output.h"
#include "base/thread_start.h"
#include "platform/volume/handed_devices.h"
#include "platform/volume/helper_protocol.h"
#include "platform/watch/forwarded_changes.h"

namespace vt::volume {

namespace {

// The helper opens device nodes only; a descriptor named otherwise would stand in for a path
// the user's own opens should decide, so it is not kept.
bool IsDeviceNode(const std::string& path) {
  return path.starts_with("/dev/") && path.find("/../") == std::string::npos;
}

std::u16string RelativeName(const HelperRecord& r) {
  std::string path = r.texts[1].empty() ? r.texts[2] : r.texts[1] + "/" + r.texts[2];
  return base::FromUtf8(path);
}

}  // namespace

void TakeChange(const HelperRecord& record) {
  switch (record.kind) {
    case HelperKind::kWatching:
      watch::ForwardWatching(record.texts[0]);
      break;
    case HelperKind::kChange:
      watch::ForwardChange(record.texts[0], record.number, RelativeName(record));
      break;
    case HelperKind::kOverflow:
      watch::ForwardOverflow(record.texts[0]);
      break;
    default:
      break;  // answers to requests this program did not make
  }
}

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
        TakeChange(record);
        break;
    }
  }
}

void ForwardHelperChanges(int sock) {
  for (;;) {
    HelperRecord record;
    base::Fd fd(-1);
    ReceiveStatus status = ReceiveRecord(sock, record, fd);
    if (status == ReceiveStatus::kClosed) break;
    if (status == ReceiveStatus::kRecord) TakeChange(record);
  }
  watch::EndForwarding();
}

HelperListing AttachVolumeHelper(base::Fd sock) {
  HelperListing listing = ReceiveHelperListing(sock.get());
  if (!listing.complete) return listing;
  // The socket stays open for the process's life: the helper ends when the program does.
  base::StartThread("volume helper changes", [fd = sock.Release()] {
    ForwardHelperChanges(fd);
  }).detach();
  return listing;
}

}  // namespace vt::volume
