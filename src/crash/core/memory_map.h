// Questions about the process's own address space, answered from its memory map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::crash {

// True when the mapping that holds `address` is readable and reaches at least to
// address + count. Guard pages are mapped without access and so are never readable.
bool IsReadableRange(const void* address, size_t count);

// The module (loaded ELF object) whose segments hold `address`: its base (the load address
// the dynamic linker reports, 0 for a fixed-address executable) and its file name.
bool ModuleOfAddress(const void* address, uintptr_t& module_base, std::u16string& module_path);

// The search table of the unwind tables (.eh_frame_hdr) of the loaded object whose segments
// hold `address`, the system's own virtual object included; 0 when there is none.
uintptr_t UnwindIndexOfAddress(const void* address);

// A range of a module's image and what it holds.
struct ImageRange {
  uintptr_t start = 0, end = 0;  // [start, end)
  bool code = false;
  bool writable = false;
};

// The code and data ranges of the module loaded at `module_base`, from its program headers;
// empty when no module is loaded there.
std::vector<ImageRange> ModuleImageRanges(uintptr_t module_base);

// Milliseconds since a tick value of TickCount32, modulo 2^32, so that a wrap of the counter
// still gives the true difference.
uint32_t TickCount32();
inline uint32_t TicksBetween(uint32_t now, uint32_t since) { return now - since; }
inline uint32_t TicksSince(uint32_t since) { return TicksBetween(TickCount32(), since); }

}  // namespace vt::crash
