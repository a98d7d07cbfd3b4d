/*
 * Turns the text files and links of /proc and /sys into plain records. The device and process
 * collectors walk a folder in sorted order and build one record per entry they accept. The module
 * collector hands the text of /proc/self/maps to ParseModuleMaps and then drops the files that
 * turn out to be no ELF images. A source that cannot be opened reads as empty text or an empty
 * list.
 */
#include "platform/sys/report_records.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vt::sys {
namespace {

namespace fs = std::filesystem;

// Kernel files usually end in a newline, which would otherwise get into names and comparisons.
// Bytes are compared as unsigned, so UTF-8 text is not taken for blanks.
std::string ReadTrimmed(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  std::string s = out.str();
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  size_t from = 0;
  while (from < s.size() && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  return s.substr(from);
}

// The last part of the link's target: a "driver" link to "../../bus/pci/drivers/e1000e" gives
// "e1000e". Empty when there is no link, as for a device with no driver bound.
std::string LinkName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  // The folder keeps its final slash, so folder + name is again the whole path; ParseModuleMaps
  // and CollectModules rely on that.
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  // Directory order is unspecified; sorting keeps the report's order stable. A missing folder
  // gives an empty list, and an error midway keeps the entries found so far.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The base class of a PCI class code ("0x030000").
std::string PciClassName(const std::string& code) {
  static const char* const kNames[] = {
      "Unclassified device", "Mass storage controller", "Network controller",
      "Display controller", "Multimedia controller", "Memory controller", "Bridge",
      "Communication controller", "Generic system peripheral", "Input device controller",
      "Docking station", "Processor", "Serial bus controller", "Wireless controller",
      "Intelligent controller", "Satellite communications controller", "Encryption controller",
      "Signal processing controller", "Processing accelerators"};
  const unsigned long value = std::strtoul(code.c_str(), nullptr, 16);
  // The base class is the top byte of three and indexes the table, so the order of the names
  // matters: 0x0c0330 >> 16 is 12, "Serial bus controller". Empty text converts to 0, the first
  // name.
  const unsigned long base = value >> 16;
  return base < std::size(kNames) ? kNames[base] : "Other PCI device";
}

std::string UsbClassName(const std::string& code) {
  static const std::map<unsigned long, const char*> kNames = {
      {0x01, "Audio"}, {0x02, "Communications"}, {0x03, "Human interface device"},
      {0x06, "Imaging"}, {0x07, "Printer"}, {0x08, "Mass storage"}, {0x09, "Hub"},
      {0x0a, "CDC data"}, {0x0b, "Smart card"}, {0x0e, "Video"}, {0xe0, "Wireless"},
      {0xef, "Miscellaneous"}, {0xff, "Vendor specific"}};
  const auto it = kNames.find(std::strtoul(code.c_str(), nullptr, 16));
  return it == kNames.end() ? "Other USB device" : it->second;
}

void AddDriver(DeviceRecord& d, const fs::path& device, const std::string& root) {
  d.driver = LinkName(device / "driver");
  // The driver's name is taken as its module's name; a module that states no version leaves
  // driver_version empty.
  if (!d.driver.empty()) d.driver_version = ReadTrimmed(root + "/sys/module/" + d.driver + "/version");
}

void CollectPci(const std::string& root, std::vector<DeviceRecord>& out) {
  for (const fs::path& device : Entries(root + "/sys/bus/pci/devices")) {
    DeviceRecord d;
    d.class_name = PciClassName(ReadTrimmed(device / "class"));
    const std::string label = ReadTrimmed(device / "label");
    // substr(2) drops the "0x": vendor "0x8086" and device "0x1237" give "8086:1237".
    d.name = (label.empty() ? "PCI device" : label) + " " + ReadTrimmed(device / "vendor").substr(2) +
             ":" + ReadTrimmed(device / "device").substr(2) + " at " + device.filename().string();
    AddDriver(d, device, root);
    out.push_back(std::move(d));
  }
}

void CollectUsb(const std::string& root, std::vector<DeviceRecord>& out) {
  for (const fs::path& device : Entries(root + "/sys/bus/usb/devices")) {
    const std::string product = ReadTrimmed(device / "product");
    if (product.empty()) continue;  // interfaces have no product of their own
    DeviceRecord d;
    std::string code = ReadTrimmed(device / "bDeviceClass");
    // Class 00 means that the interfaces state the class, so the first interface is asked: for
    // device "1-2" that is "1-2/1-2:1.0/bInterfaceClass".
    if (code == "00") code = ReadTrimmed(device / (device.filename().string() + ":1.0") / "bInterfaceClass");
    d.class_name = UsbClassName(code);
    const std::string maker = ReadTrimmed(device / "manufacturer");
    d.name = maker.empty() ? product : maker + " " + product;
    // The function's driver is bound to the interface, so that is tried first; the device's own
    // link is the fallback.
    AddDriver(d, device / (device.filename().string() + ":1.0"), root);
    if (d.driver.empty()) AddDriver(d, device, root);
    out.push_back(std::move(d));
  }
}

ProcessRecord ReadProcess(const fs::path& dir, uint32_t pid) {
  ProcessRecord p;
  p.pid = pid;
  const std::string stat = ReadTrimmed(dir / "stat");
  // The process name stands in parentheses and may itself hold blanks or parentheses, so it runs
  // from the first "(" to the last ")".
  const size_t close = stat.rfind(')');
  const size_t open = stat.find('(');
  std::string comm = open != std::string::npos && close != std::string::npos && close > open
                         ? stat.substr(open + 1, close - open - 1)
                         : "";
  std::error_code error;
  const fs::path exe = fs::read_symlink(dir / "exe", error);
  // The exe link gives the full path. Kernel threads have none and other users' links may be
  // unreadable; then the short name from stat has to do, with no folder.
  if (!error) SplitPath(exe.string(), p.folder, p.file_name);
  else p.file_name = comm;
  if (close == std::string::npos) return p;
  // After the name: state (3) ... session (6) ... nice (19) ... policy (41).
  std::istringstream in(stat.substr(close + 1));
  // The empty first element shifts the indexes: state, field 3, lands at index 1, so field n is at
  // n - 2.
  std::vector<std::string> fields(1, "");
  for (std::string f; in >> f;) fields.push_back(f);
  const auto field = [&](size_t number) -> long {
    const size_t at = number - 2;
    return at < fields.size() ? std::strtol(fields[at].c_str(), nullptr, 10) : 0;
  };
  p.session = uint32_t(field(6));
  // Field 41 sits at index 39, so at least 40 elements are needed; with fewer, the priority stays
  // empty, meaning unknown.
  if (fields.size() > 39) p.priority = PriorityText(int(field(19)), int(field(41)));
  return p;
}

}  // namespace

std::vector<ModuleRecord> ParseModuleMaps(const std::string& maps) {
  std::vector<ModuleRecord> modules;
  // Maps a path to its index in `modules`. The indexes hold because the loop only appends; erasing
  // and sorting wait until it is done.
  std::map<std::string, size_t> seen;
  // Fonts, caches, locale files and shared memory are mapped too, but only code is a module.
  std::set<std::string> executable;
  std::istringstream in(maps);
  for (std::string line; std::getline(in, line);) {
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = {}, device[16] = {};
    int name_at = 0;
    // %n is not counted in the result, so six conversions make a full line; it stores where the
    // path begins, which may contain blanks. Inode 0 marks a mapping without a file.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu %n", &start, &end, perms, &offset,
                    device, &inode, &name_at) < 6 || inode == 0 || name_at <= 0)
      continue;
    const std::string path = line.substr(size_t(name_at));
    if (path.empty() || path[0] != '/') continue;
    // A file is mapped in several pieces with different rights, and one executable piece, such as
    // "r-xp", is enough to make it a module.
    if (perms[2] == 'x') executable.insert(path);
    const auto it = seen.find(path);
    if (it != seen.end()) {
      // Later pieces of a known file add no record, they can only lower its base.
      modules[it->second].base = std::min<uint64_t>(modules[it->second].base, start);
      continue;
    }
    ModuleRecord m;
    m.base = start;
    SplitPath(path, m.folder, m.file_name);
    seen[path] = modules.size();
    modules.push_back(std::move(m));
  }
  std::erase_if(modules,
                [&](const ModuleRecord& m) { return !executable.count(m.folder + m.file_name); });
  std::stable_sort(modules.begin(), modules.end(),
                   [](const ModuleRecord& a, const ModuleRecord& b) { return a.base < b.base; });
  return modules;
}

namespace {

// False only for a file that can be read and is no ELF image; a file deleted since it was
// mapped (a program updated while it runs) keeps its place.
bool MaybeElfImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  char magic[4] = {};
  // The literal is split because "E" is a hexadecimal digit and would be read as part of the \x
  // escape. A file too short for four bytes is kept.
  return !in.read(magic, sizeof magic) || std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

}  // namespace

std::vector<ModuleRecord> CollectModules(const std::string& root) {
  std::ifstream in(root + "/proc/self/maps");
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<ModuleRecord> modules = ParseModuleMaps(text.str());
  std::erase_if(modules, [&](const ModuleRecord& m) {
    return !MaybeElfImage(root + m.folder + m.file_name);
  });
  return modules;
}

std::string PriorityText(int nice, int policy) {
  // The realtime policies come first because the nice value has no effect under them.
  if (policy == SCHED_FIFO || policy == SCHED_RR) return "realtime";
  if (policy == SCHED_IDLE || nice >= 19) return "idle";
  if (nice > 0) return "below normal";
  if (nice == 0) return "normal";
  // For example, -9 is "above normal" and -10 is "high".
  return nice > -10 ? "above normal" : "high";
}

std::vector<ProcessRecord> CollectProcesses(const std::string& root) {
  std::vector<std::pair<uint32_t, fs::path>> pids;
  for (const fs::path& dir : Entries(root + "/proc")) {
    const std::string name = dir.filename().string();
    // Process folders are the ones named by digits alone; "self" or "meminfo" is skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pids.emplace_back(uint32_t(std::strtoul(name.c_str(), nullptr, 10)), dir);
  }
  // Entries sorts by text, which puts "10" before "9"; this sorts by number.
  std::sort(pids.begin(), pids.end());
  std::vector<ProcessRecord> out;
  out.reserve(pids.size());
  // A process may end after it was listed; its files then read as empty and the record holds
  // little more than the pid.
  for (const auto& [pid, dir] : pids) out.push_back(ReadProcess(dir, pid));
  return out;
}

std::vector<DeviceRecord> CollectDevices(const std::string& root) {
  std::vector<DeviceRecord> out;
  CollectPci(root, out);
  CollectUsb(root, out);
  return out;
}

}  // namespace vt::sys
