#include "platform/volume/helper_server.h"

#include <fcntl.h>

#include <algorithm>

#include "platform/volume/helper_protocol.h"
#include "platform/volume/helper_watch.h"
#include "platform/volume/volume_list.h"

namespace vt::volume {

namespace {

bool IsListed(const std::vector<std::string>& listed, const std::string& path) {
  return std::find(listed.begin(), listed.end(), path) != listed.end();
}

bool Hand(int sock, const std::string& path) {
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  HelperRecord record;
  record.texts[0] = path;
  record.kind = fd.get() >= 0 ? HelperKind::kDevice : HelperKind::kRefused;
  return SendRecord(sock, record, fd.get());
}

bool Refuse(int sock, const std::string& path) {
  HelperRecord record;
  record.kind = HelperKind::kRefused;
  record.texts[0] = path.size() <= kMaxRecordText ? path : std::string();
  return SendRecord(sock, record);
}

}  // namespace

std::vector<std::string> ListedDevices(const DriveSources& sources) {
  DriveSources disks = sources;
  disks.images.clear();
  disks.image_names.clear();
  disks.refused_images.clear();
  std::vector<DriveInfo> drives = ListPhysicalDrives(disks);
  std::vector<std::string> out;
  for (const DriveInfo& d : drives) out.push_back(d.path);
  for (const VolumeInfo& v : ListVolumes(drives, disks))
    if (!IsListed(out, v.path)) out.push_back(v.path);
  return out;
}

int ServeVolumeHelper(int sock, const DriveSources& sources, bool watch_changes) {
  for (const std::string& path : ListedDevices(sources))
    if (!Hand(sock, path)) return 1;
  MountWatch watch(sock, sources);
  if (watch_changes) watch.Start();
  if (!SendRecord(sock, {HelperKind::kListEnd, 0, {}})) return 1;
  for (;;) {
    HelperRecord request;
    base::Fd stray(-1);
    ReceiveStatus status = ReceiveRecord(sock, request, stray);
    if (status == ReceiveStatus::kClosed) return 0;
    if (status == ReceiveStatus::kRefused || request.kind != HelperKind::kOpen) return 1;
    // Listed again, so that a disk attached since the start can be had.
    bool listed = IsListed(ListedDevices(sources), request.texts[0]);
    if (!(listed ? Hand(sock, request.texts[0]) : Refuse(sock, request.texts[0]))) return 1;
  }
}

}  // namespace vt::volume
