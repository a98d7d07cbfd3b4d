/*
 * Answers a stack walk's questions about this process: what can be read, and which region and
 * module hold an address. Reads and regions come from the snapshot taken in the constructor, while
 * modules and unwind tables are looked up afresh on each call, so the two can differ once a module
 * is loaded or unloaded in between.
 */
#include "crash/core/memory_image.h"

#include <algorithm>

#include "base/text.h"
#include "crash/core/memory_map.h"

namespace vt::crash {

bool MemoryImage::CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const {
  ImageModule module;
  // For an address in data, ModuleOf reports the module's first code range, so the range has to be
  // checked again here.
  if (!ModuleOf(address, &module) || address < module.codeStart || address >= module.codeEnd)
    return false;
  *start = module.codeStart;
  *end = module.codeEnd;
  return true;
}

bool MemoryImage::ReadWord(uint64_t address, uint64_t* value) const {
  if (mode() == X86Mode::Bits64) return Read(address, value, 8);
  uint32_t word = 0;
  if (!Read(address, &word, 4)) return false;
  *value = word;
  return true;
}

ProcessImage::ProcessImage() : snapshot_(SnapshotReadableMemory()) {}

bool ProcessImage::Read(uint64_t address, void* out, size_t count) const {
  return SafeReadMemory(address, out, count, &snapshot_);
}

bool ProcessImage::RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const {
  // Needs the ranges sorted by start. It finds the first range starting beyond the address and
  // steps back: with 0x1000-0x2000 and 0x3000-0x4000, 0x2500 leads to the first, whose end rules
  // it out.
  auto it = std::upper_bound(snapshot_.ranges.begin(), snapshot_.ranges.end(), address,
                             [](uint64_t a, const MemoryRange& r) { return a < r.start; });
  if (it == snapshot_.ranges.begin()) return false;
  --it;
  if (address >= it->end || it->memoryClass == MemoryClass::kNotReadable) return false;
  *start = it->start;
  *end = it->end;
  return true;
}

uint64_t ProcessImage::UnwindTableOf(uint64_t address) const {
  return UnwindIndexOfAddress(reinterpret_cast<const void*>(address));
}

bool ProcessImage::ModuleOf(uint64_t address, ImageModule* module) const {
  uintptr_t base = 0;
  std::u16string path;
  if (!ModuleOfAddress(reinterpret_cast<const void*>(address), base, path)) return false;
  ImageModule found;
  found.handle = base;
  std::string utf8 = vt::base::ToUtf8(path);
  found.fileName = utf8.substr(utf8.rfind('/') + 1);
  bool first = true;
  for (const ImageRange& range : ModuleImageRanges(base)) {
    // The first range sets imageStart, because a minimum with its initial 0 would stay 0.
    found.imageStart = first ? range.start : std::min<uint64_t>(found.imageStart, range.start);
    found.imageEnd = std::max<uint64_t>(found.imageEnd, range.end);
    first = false;
    if (range.code && address >= range.start && address < range.end) {
      found.codeStart = range.start;
      found.codeEnd = range.end;
    }
  }
  if (found.codeEnd == 0) {  // the address lies in data: take the first code range
    for (const ImageRange& range : ModuleImageRanges(base))
      if (range.code) {
        found.codeStart = range.start;
        found.codeEnd = range.end;
        break;
      }
  }
  *module = found;
  return true;
}

}  // namespace vt::crash
