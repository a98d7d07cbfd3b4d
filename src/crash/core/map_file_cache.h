// The process-wide cache of symbol information, one entry per loaded module, and the lookups
// the report makes through it. Entries are shared: one that turns stale is dropped from the
// cache but lives on until its last holder lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "crash/core/map_file.h"

namespace vt::crash {

using MapFilePtr = std::shared_ptr<const TMapFile>;

// The symbol information of the module holding `address` (nullptr: the program's own module).
// Never null; not loaded when the module or its data cannot be found.
MapFilePtr GetModuleMapFile(const void* address);

// The same for a module known by its load address and file. An entry is reused while the
// path, the file's last-write time (DOS date and time) and the load address still match.
MapFilePtr GetModuleMapFileOf(uint64_t module_handle, const std::u16string& module_path);

// Drops every cached entry (holders keep theirs).
void FreeCachedMapFiles();

struct AddressDebugInfo {
  std::u16string module_path;
  std::string unit;
  int32_t line = 0;
  uint64_t public_address = 0;
  std::string public_name;
};

// Names the address (nullptr: the caller address). True when the module's symbols loaded.
bool GetAddressDebugInfo(const void* address, const void* caller, AddressDebugInfo& info);
// The same for the return address of the function calling it, less one.
bool GetCallerDebugInfo(AddressDebugInfo& info);

// "unit.function" when a function starts exactly at the address ("function" when no unit
// holds it); empty otherwise. Names of a minimal resource get " (module file name)" appended.
std::string PublicNameAtAddress(uint64_t address);
// The same within one module's symbol information.
std::string PublicNameIn(const TMapFile& map, uint64_t address);

// Looks the line up unless the previous answer (line, [range_start, range_end)) still holds.
void CachedLineAtAddress(uint64_t address, int32_t& line, uint64_t& range_start,
                         uint64_t& range_end);

}  // namespace vt::crash
