// The records behind the report's lists of loaded modules, running processes and installed
// hardware, collected from /proc and /sys under a root folder that tests replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::sys {

struct ModuleRecord {
  uint64_t base = 0;  // the lowest address the file is mapped at
  std::string file_name, folder, version;
};

struct ProcessRecord {
  uint32_t pid = 0;
  uint32_t session = 0;
  std::string file_name, folder;
  std::string priority;  // "idle" ... "realtime"; empty when unknown
};

struct DeviceRecord {
  std::string class_name, name, driver, driver_version;
};

// The files mapped into the process, in address order, one record each.
std::vector<ModuleRecord> ParseModuleMaps(const std::string& maps);
std::vector<ModuleRecord> CollectModules(const std::string& root = "");

// The priority text of a nice value and a scheduling policy (SCHED_* number).
std::string PriorityText(int nice, int policy);
std::vector<ProcessRecord> CollectProcesses(const std::string& root = "");

// PCI and USB devices with the driver bound to them.
std::vector<DeviceRecord> CollectDevices(const std::string& root = "");

}  // namespace vt::sys
