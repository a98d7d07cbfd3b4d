// Where a module's symbol information comes from, tried in a fixed order until one yields: the
// module's own linked resource "QEL/EXCEPT", TD32 data, and the files beside the module
// (".map", ".qel", ".jdbg", ".pdb").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "crash/core/map_file.h"

namespace vt::crash {

struct MapFileRequest {
  bool load = true;
  bool resource_only = false;
  bool skip_data = false;
  uint64_t module_handle = 0;  // 0: the module is known by its path alone
  std::u16string module_path;
  std::string_view packed;  // packed symbol data to read instead of the module's sources
};

std::unique_ptr<TMapFile> LoadModuleMapFile(const MapFileRequest& request);

// The ".qel" file beside the module, read against map.MinInfoId; on success it replaces what
// `map` holds.
bool ReadQelFileBeside(TMapFile& map);

// The module's file name with its extension replaced by `extension` (".map").
std::u16string FileBesideModule(const TMapFile& map, std::u16string_view extension);

}  // namespace vt::crash
