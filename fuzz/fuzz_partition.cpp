// A disk image registered as a physical drive and read through the MBR/GPT layer into the list
// of volumes the program shows; each volume's window is then opened.
#include <filesystem>

#include "input_file.h"
#include "platform/volume/physical_drive.h"
#include "platform/volume/volume_list.h"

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
  for (const vt::volume::VolumeInfo& v :
       vt::volume::ListVolumes(vt::volume::ListPhysicalDrives(sources), sources)) {
    vt::volume::Volume::Open(v.path, v.offset, v.length);
  }
  return 0;
}
