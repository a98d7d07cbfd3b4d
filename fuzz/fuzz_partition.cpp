// A disk image registered as a physical drive and read through the MBR/GPT layer into the list
// of volumes the program shows, whose objects are made as the program makes them; each volume
// with a known file system is then indexed, as the program's index-building threads do.
#include <filesystem>

#include "base/string_list.h"
#include "engine/disk_objects.h"
#include "input_file.h"
#include "platform/volume/physical_drive.h"

namespace {

// No real disks and no mounts: only the image is a drive.
vt::volume::DriveSources ImageOnly(const std::string& image) {
  static const std::string empty = [] {
    std::string dir = std::filesystem::temp_directory_path() / "vt-fuzz-no-disks";
    std::filesystem::create_directories(dir);
    return dir;
  }();
  vt::volume::DriveSources sources;
  sources.sys_block = empty;
  sources.dev = empty;
  sources.mountinfo = "/dev/null";
  sources.images = {image};
  return sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vt::volume::DriveSources sources = ImageOnly(vt::fuzz::Input().Fill(data, size));
  vt::volume::OverrideDriveSources(&sources);
  vt::base::StringList list;
  vt::engine::CreateDiskObjects(list);
  for (int i = 0; i < list.Count(); ++i) {
    auto* disk = static_cast<vt::engine::TDiskObject*>(list.Objects(i));
    if (disk->FileSystem != 0) disk->RunScan();
    delete disk;
  }
  vt::volume::OverrideDriveSources(nullptr);
  return 0;
}
