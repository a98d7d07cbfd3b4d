// Drive sources that show the helper a test's own loop devices and nothing else of the machine,
// so that what other devices hold (one that does not answer, a colleague's test image) neither
// slows the test nor shows in its listing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/volume/physical_drive.h"

namespace vt::test {

// Sources whose /sys/block is `dir` holding a link to each of `devices`' own folder ("/dev/loop3"
// links /sys/block/loop3); the devices themselves are the machine's.
inline volume::DriveSources OwnDevices(const std::string& dir,
                                       const std::vector<std::string>& devices) {
  std::filesystem::create_directories(dir);
  for (const std::string& device : devices) {
    std::string name = device.substr(device.rfind('/') + 1);
    std::error_code ec;
    std::filesystem::create_directory_symlink("/sys/block/" + name, dir + "/" + name, ec);
  }
  volume::DriveSources sources;
  sources.sys_block = dir;
  sources.mountinfo = dir + "/no-mountinfo";
  return sources;
}

}  // namespace vt::test
