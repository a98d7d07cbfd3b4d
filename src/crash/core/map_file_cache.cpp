/*
 * Tells which unit, function and line an address belongs to, loading a module's symbols at the
 * first question and reusing them while its file and load address are unchanged. An address
 * becomes a module base and path, those become a shared map from the cache, and the lookups then
 * run on that map without the lock. One mutex guards the entry list; the maps are const and
 * shared, so clearing the list leaves a reader's map alive.
 */
#include "crash/core/map_file_cache.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "base/file_time.h"
#include "base/text.h"
#include "crash/core/memory_map.h"
#include "crash/core/symbol_data_sources.h"

namespace vt::crash {

namespace {

struct CacheEntry {
  uint32_t dos_time = 0;
  uint64_t module_handle = 0;
  MapFilePtr map;
};

std::mutex g_cache_lock;
std::vector<CacheEntry>& Cache() {
  static auto* cache = new std::vector<CacheEntry>;  // outlives every static holder
  return *cache;
}

uint32_t FileDosTime(const std::u16string& path) {
  struct stat st {};
  // A missing file and a time that does not convert both give 0, which is compared like any other
  // stamp.
  if (::stat(base::ToUtf8(path).c_str(), &st) != 0) return 0;
  return base::FileTimeToDosDateTime(base::TimespecToFileTime(st.st_mtim)).value_or(0);
}

MapFilePtr NotLoaded() {
  return std::make_shared<const TMapFile>();
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == path.npos ? path : path.substr(slash + 1);
}

}  // namespace

MapFilePtr GetModuleMapFileOf(uint64_t module_handle, const std::u16string& module_path) {
  try {
    const uint32_t dos_time = FileDosTime(module_path);
    // The lock stays held through LoadModuleMapFile, so two threads never load a module here at
    // once and the loader must not call back into this cache: the mutex is not recursive.
    std::lock_guard lock(g_cache_lock);
    std::vector<CacheEntry>& cache = Cache();
    for (size_t i = 0; i < cache.size(); ++i) {
      if (cache[i].map->ModulePath != module_path) continue;
      if (cache[i].dos_time == dos_time && cache[i].module_handle == module_handle)
        return cache[i].map;
      // Same path but another time or base: the last entry moves into the gap, since the list has
      // no order to keep.
      cache[i] = std::move(cache.back());
      cache.pop_back();
      break;
    }
    MapFileRequest request;
    request.skip_data = true;
    request.module_handle = module_handle;
    request.module_path = module_path;
    MapFilePtr map = LoadModuleMapFile(request);
    // A failed load is not remembered, so the next question about this module tries again.
    if (map->Loaded) cache.push_back({dos_time, module_handle, map});
    return map;
  } catch (...) {
    return NotLoaded();
  }
}

MapFilePtr GetModuleMapFile(const void* address) {
  if (address == nullptr) address = reinterpret_cast<const void*>(&GetModuleMapFile);
  uintptr_t base = 0;
  std::u16string path;
  if (!ModuleOfAddress(address, base, path)) return NotLoaded();
  return GetModuleMapFileOf(base, path);
}

void FreeCachedMapFiles() {
  std::lock_guard lock(g_cache_lock);
  Cache().clear();
}

bool GetAddressDebugInfo(const void* address, const void* caller, AddressDebugInfo& info) {
  if (address == nullptr) address = caller;
  info = {};
  const MapFilePtr map = GetModuleMapFile(address);
  const auto a = reinterpret_cast<uint64_t>(address);
  info.module_path = map->ModulePath;
  info.unit = map->SegmentAtAddress(true, a).Name;
  const MapPublic pub = map->PublicAtAddress(a);
  info.public_address = pub.Address;
  info.public_name = pub.Name;
  uint64_t next = 0;
  info.line = std::max(0, map->LineAtAddress(a, next));
  return map->Loaded;
}

// The return address lies behind the call; one less falls inside the call instruction, so a call
// that ends a line is not counted to the next one. If this were inlined, it would report its
// caller's caller.
__attribute__((noinline)) bool GetCallerDebugInfo(AddressDebugInfo& info) {
  const auto* back = static_cast<const char*>(__builtin_return_address(0)) - 1;
  return GetAddressDebugInfo(back, nullptr, info);
}

std::string PublicNameIn(const TMapFile& map, uint64_t address) {
  const MapPublic pub = map.PublicAtAddress(address);
  if (!pub.Found || pub.Address != address) return {};
  const MapSegment seg = map.SegmentAtAddress(true, address);
  std::string text = seg.Found ? seg.Name + "." + pub.Name : pub.Name;
  if (text.find('%') != text.npos) text += " (" + base::ToUtf8(FileNameOf(map.ModulePath)) + ")";
  return text;
}

std::string PublicNameAtAddress(uint64_t address) {
  return PublicNameIn(*GetModuleMapFile(reinterpret_cast<const void*>(address)), address);
}

void CachedLineAtAddress(uint64_t address, int32_t& line, uint64_t& range_start,
                         uint64_t& range_end) {
  // A line of 0 is never reused. The range starts at the address asked for, not at the line's
  // start: after 0x1010 with the next line at 0x1020, 0x1018 is answered at once but 0x1008 is
  // looked up again.
  if (line != 0 && address >= range_start && address < range_end) return;
  const MapFilePtr map = GetModuleMapFile(reinterpret_cast<const void*>(address));
  uint64_t next = address + 1;
  line = map->LineAtAddress(address, next);
  range_start = address;
  range_end = next;
}

}  // namespace vt::crash
