// A /sys/block tree and mountinfo file of a test's own making, for the drive and volume lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/support/temp_dir.h"
#include "platform/volume/physical_drive.h"
#include "platform/volume/volume_list.h"

namespace vt::volume {

inline void PrintTo(const DiskExtent& e, std::ostream* os) {
  *os << "{disk " << e.disk << ", " << e.offset << ", " << e.length << "}";
}

}  // namespace vt::volume

namespace vt::test {

// A /sys/block tree of our own making, with its mountinfo file.
class FakeSysfs {
 public:
  explicit FakeSysfs(const TempDir& dir) : root_(dir.Path() / "sys" / "block") {
    sources_.sys_block = root_.string();
    sources_.dev = "/dev";
    sources_.mountinfo = (dir.Path() / "mountinfo").string();
  }

  // A disk; `sectors` in 512-byte units.
  void Disk(const std::string& name, const std::string& dev, uint64_t sectors, bool removable,
            bool physical = true) {
    Write(name + "/dev", dev);
    Write(name + "/size", std::to_string(sectors));
    Write(name + "/removable", removable ? "1" : "0");
    Write(name + "/queue/logical_block_size", "512");
    std::filesystem::create_directories(root_ / name / "holders");
    std::filesystem::create_directories(root_ / name / "slaves");
    if (physical) std::filesystem::create_directories(root_ / name / "device");
  }
  void Partition(const std::string& disk, const std::string& name, int number, uint64_t start,
                 uint64_t sectors, const std::string& dev) {
    std::string dir = disk + "/" + name;
    Write(dir + "/partition", std::to_string(number));
    Write(dir + "/start", std::to_string(start));
    Write(dir + "/size", std::to_string(sectors));
    Write(dir + "/dev", dev);
    std::filesystem::create_directories(root_ / dir / "holders");
  }
  // `holder` is built on `member` (a disk, or "disk/partition").
  void Stack(const std::string& holder, const std::string& member) {
    std::string leaf = std::filesystem::path(member).filename().string();
    std::filesystem::create_directories(root_ / member / "holders" / holder);
    std::filesystem::create_directories(root_ / holder / "slaves" / leaf);
  }
  void Write(const std::string& file, const std::string& text) {
    std::filesystem::path path = root_ / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
  }
  void MountInfo(const std::string& text) { std::ofstream(sources_.mountinfo) << text; }

  volume::DriveSources& Sources() { return sources_; }

 private:
  std::filesystem::path root_;
  volume::DriveSources sources_;
};

}  // namespace vt::test
