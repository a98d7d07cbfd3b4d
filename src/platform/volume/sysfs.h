// Small reads of the sysfs block-device tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::volume::sysfs {

// The first line of a small attribute file, without its line end.
std::optional<std::string> ReadLine(const std::string& file);
std::optional<uint64_t> ReadNumber(const std::string& file);
// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> List(const std::string& dir);
bool Exists(const std::string& path);
// The device node of a sysfs name; sysfs writes '/' in device names as '!'.
std::string DevicePath(const std::string& dev_dir, std::string name);

// The partitions of one disk in /sys/block.
struct Partition {
  std::string name;
  uint32_t number;
  uint64_t start;  // bytes
  uint64_t size;   // bytes
};
std::vector<Partition> Partitions(const std::string& disk_dir);

}  // namespace vt::volume::sysfs
