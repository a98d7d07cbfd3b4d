/*
 * Reads block-device attributes from small text files, reporting a missing or malformed one as an
 * empty result instead of throwing. Partitions builds on the rest: List gives the entries of a
 * disk's folder, ReadNumber parses three attributes of each, and entries lacking any of them are
 * passed over.
 */
#include "platform/volume/sysfs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace vt::volume::sysfs {

namespace fs = std::filesystem;

// sysfs counts sizes and starts in 512-byte units whatever the device's sector size.
constexpr uint64_t kSysfsUnit = 512;

std::optional<std::string> ReadLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::optional<uint64_t> ReadNumber(const std::string& file) {
  std::optional<std::string> line = ReadLine(file);
  if (!line) return std::nullopt;
  uint64_t value = 0;
  // from_chars accepts no leading space or sign, and the end check refuses trailing text, so "12"
  // gives 12 while "12a", an empty line or a value beyond 64 bits gives nothing.
  auto [end, ec] = std::from_chars(line->data(), line->data() + line->size(), value);
  if (ec != std::errc() || end != line->data() + line->size()) return std::nullopt;
  return value;
}

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep a missing folder, or one that vanishes during the walk, from
  // throwing; names gathered before an error are still returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string DevicePath(const std::string& dev_dir, std::string name) {
  std::replace(name.begin(), name.end(), '!', '/');
  return dev_dir + "/" + name;
}

std::vector<Partition> Partitions(const std::string& disk_dir) {
  std::vector<Partition> parts;
  for (const std::string& name : List(disk_dir)) {
    std::string dir = disk_dir + "/" + name;
    std::optional<uint64_t> number = ReadNumber(dir + "/partition");
    std::optional<uint64_t> start = ReadNumber(dir + "/start");
    std::optional<uint64_t> size = ReadNumber(dir + "/size");
    // Ordinary subfolders of a disk have no partition attribute and drop out here. The limits keep
    // the multiplications below from wrapping; a start of 2048 units becomes byte 1048576.
    if (!number || !start || !size || *start > UINT64_MAX / kSysfsUnit ||
        *size > UINT64_MAX / kSysfsUnit)
      continue;
    parts.push_back(
        {name, static_cast<uint32_t>(*number), *start * kSysfsUnit, *size * kSysfsUnit});
  }
  // List sorts by text, which puts sda10 before sda2, so the order is set again by number.
  std::sort(parts.begin(), parts.end(),
            [](const Partition& a, const Partition& b) { return a.number < b.number; });
  return parts;
}

}  // namespace vt::volume::sysfs
