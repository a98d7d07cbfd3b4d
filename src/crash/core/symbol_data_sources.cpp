/*
 * Builds a module's symbol map from the first source that yields one. LoadModuleMapFile records
 * the handle and paths, takes the code and data areas from the loaded image, and only then lets
 * TrySources run, since the readers add CodeStart to the offsets they find. Packed data given in
 * the request bypasses that search. Failure is not reported separately: the caller still gets a
 * map, with `Loaded` false.
 */
#include "crash/core/symbol_data_sources.h"

#include "base/file_io.h"
#include "base/builtin_resources.h"
#include "crash/core/jdbg_reader.h"
#include "crash/core/map_file_linker.h"
#include "crash/core/memory_map.h"
#include "crash/core/module_paths.h"
#include "crash/core/pdb_reader.h"
#include "crash/core/symbol_data.h"
#include "crash/core/td32_reader.h"

namespace vt::crash {

namespace {

// The code and data areas from the loaded object's program headers. ELF symbols and line
// tables count from the load address, so the code area's relative origin is the load address;
// CodeEnd is the end of the last executable segment.
bool TakeAreasFromImage(TMapFile& map) {
  const std::vector<ImageRange> ranges = ModuleImageRanges(map.ModuleHandle);
  if (ranges.empty()) return false;
  map.CodeStart = map.ModuleHandle;
  bool data_seen = false;
  for (const ImageRange& r : ranges) {
    if (r.code) map.CodeEnd = std::max<uint64_t>(map.CodeEnd, r.end);
    if (!r.writable) continue;
    // DataStart comes from the first writable range, while DataEnd is the highest end of them all,
    // so gaps between writable ranges count as data.
    if (!data_seen) map.DataStart = r.start;
    data_seen = true;
    map.DataEnd = std::max<uint64_t>(map.DataEnd, r.end);
  }
  // Without writable ranges the data area is empty and sits at the end of the code.
  if (!data_seen) map.DataStart = map.DataEnd = map.CodeEnd;
  return true;
}

// The resource belongs to the module whose image holds its bytes.
bool ReadOwnResource(TMapFile& map) {
  const auto bytes = base::FindBuiltinResource(kSymbolDataResource);
  if (!bytes || bytes->empty()) return false;
  uintptr_t owner = 0;
  std::u16string owner_path;
  // The lookup takes no module, so without this comparison a library's map would be filled with
  // the symbols of whichever module carries the resource.
  if (!ModuleOfAddress(bytes->data(), owner, owner_path) || owner != map.ModuleHandle) return false;
  return ReadDebugInfoStream(map, *bytes);
}

std::optional<std::string> ReadBeside(const TMapFile& map, std::u16string_view extension) {
  if (map.InfoBasePath.empty()) return std::nullopt;
  return base::ReadFileIfExists(FileBesideModule(map, extension));
}

// `found` is kept apart from the result because a ".map" file that exists but does not parse ends
// the search in TrySources.
bool ReadMapFileBeside(TMapFile& map, bool& found) {
  const auto text = ReadBeside(map, u".map");
  found = text.has_value();
  return found && ParseLinkerMapFile(map, *text);
}

// With `resource_only` just the linked resource and the ".qel" file are tried. TD32 data is tried
// twice: the early call takes only the embedded kind, the last one also the kind that is not
// embedded.
bool TrySources(TMapFile& map, bool resource_only, bool has_image) {
  if (has_image && ReadOwnResource(map)) return true;
  if (!resource_only && LoadTd32Info(true, map)) return true;
  if (!resource_only) {
    bool found = false;
    const bool parsed = ReadMapFileBeside(map, found);
    if (found) return parsed;
  }
  if (ReadQelFileBeside(map)) return true;
  if (!resource_only) {
    if (LoadJdbgFile(FileBesideModule(map, u".jdbg"), map)) return true;
    if (LoadPdbFile(FileBesideModule(map, u".pdb"), map)) return true;
    if (LoadTd32Info(false, map)) return true;
  }
  return false;
}

}  // namespace

std::u16string FileBesideModule(const TMapFile& map, std::u16string_view extension) {
  return StripExtension(map.InfoBasePath) + std::u16string(extension);
}

bool ReadQelFileBeside(TMapFile& map) {
  const auto text = ReadBeside(map, u".qel");
  if (!text) return false;
  // Reading goes into a second map, so a bad file leaves the caller's map untouched. It needs the
  // areas for its addresses and MinInfoId for the identity check.
  TMapFile read(map.SkipData);
  read.CodeStart = map.CodeStart;
  read.CodeEnd = map.CodeEnd;
  read.DataStart = map.DataStart;
  read.DataEnd = map.DataEnd;
  read.ModuleHandle = map.ModuleHandle;
  read.ModulePath = map.ModulePath;
  read.InfoBasePath = map.InfoBasePath;
  read.MinInfoId = map.MinInfoId;
  if (!ReadDebugInfoStream(read, *text)) return false;
  map = std::move(read);
  return true;
}

std::unique_ptr<TMapFile> LoadModuleMapFile(const MapFileRequest& request) {
  auto map = std::make_unique<TMapFile>(request.skip_data);
  map->ModuleHandle = request.module_handle;
  map->ModulePath = request.module_path;
  map->InfoBasePath = request.module_path;
  if (!request.load) return map;
  if (!request.packed.empty()) {
    if (request.module_handle != 0) TakeAreasFromImage(*map);
    ReadDebugInfoStream(*map, request.packed);
    return map;
  }
  const bool has_image = request.module_handle != 0 && TakeAreasFromImage(*map);
  map->Loaded = TrySources(*map, request.resource_only, has_image);
  // Needed for TD32 data, whose reader adds lines in file order and sorts only segments and
  // publics.
  map->SortLines();
  return map;
}

}  // namespace vt::crash
