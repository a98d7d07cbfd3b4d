/*
 * Answers questions about addresses by walking the loaded objects' program headers with
 * dl_iterate_phdr, or the kernel's list of mappings for readability. Each query struct carries the
 * question into its callback and the answer out; a callback returns 0 to go on to the next object
 * and 1 to stop at the one that matched.
 */
#include "crash/core/memory_map.h"

#include <link.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "crash/core/module_paths.h"

namespace vt::crash {
namespace {

struct AddressQuery {
  uintptr_t address;
  uintptr_t base;
  bool found;
};

int HoldsAddress(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<AddressQuery*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    // Subtracting after the first test avoids the overflow that start + p_memsz could have at the
    // top of the address space. p_memsz also covers zero-filled data beyond the file's bytes.
    if (q->address >= start && q->address - start < ph.p_memsz) {
      q->base = info->dlpi_addr;
      q->found = true;
      return 1;
    }
  }
  return 0;
}

struct IndexQuery {
  uintptr_t address;
  uintptr_t index;
};

int FindUnwindIndex(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<IndexQuery*>(data);
  bool holds = false;
  uintptr_t index = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && q->address >= start && q->address - start < ph.p_memsz)
      holds = true;
    if (ph.p_type == PT_GNU_EH_FRAME) index = start;
  }
  // The table's header can stand before or after the segment that holds the address, so the
  // decision waits until all headers are seen. A holding object without a table also ends the
  // search, with 0.
  if (!holds) return 0;
  q->index = index;
  return 1;
}

struct RangesQuery {
  uintptr_t base;
  std::vector<ImageRange> ranges;
  bool found;
};

int CollectRanges(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<RangesQuery*>(data);
  if (info->dlpi_addr != q->base) return 0;
  q->found = true;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    q->ranges.push_back({start, start + ph.p_memsz, (ph.p_flags & PF_X) != 0,
                         (ph.p_flags & PF_W) != 0});
  }
  return 1;
}

}  // namespace

bool IsReadableRange(const void* address, size_t count) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  bool readable = false;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3) continue;
    if (a < start || a >= end) continue;
    // Only the one mapping holding the address counts; a range running into the next one is
    // refused even if that is readable too. With 0x1000-0x3000 and address 0x2000, a count of
    // 0x1000 passes and 0x1001 fails.
    readable = perms[0] == 'r' && count <= end - a;
    break;
  }
  std::fclose(maps);
  return readable;
}

bool ModuleOfAddress(const void* address, uintptr_t& module_base, std::u16string& module_path) {
  AddressQuery q{reinterpret_cast<uintptr_t>(address), 0, false};
  dl_iterate_phdr(HoldsAddress, &q);
  // The flag is needed because 0 is a valid base.
  if (!q.found) return false;
  module_base = q.base;
  module_path = GetModulePath(q.base);
  return !module_path.empty();
}

uintptr_t UnwindIndexOfAddress(const void* address) {
  IndexQuery q{reinterpret_cast<uintptr_t>(address), 0};
  dl_iterate_phdr(FindUnwindIndex, &q);
  return q.index;
}

std::vector<ImageRange> ModuleImageRanges(uintptr_t module_base) {
  RangesQuery q{module_base, {}, false};
  dl_iterate_phdr(CollectRanges, &q);
  return q.ranges;
}

uint32_t TickCount32() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Summed in 64 bits, then cut to 32, so the value wraps about every 49.7 days and differences
  // need unsigned subtraction: from 0xFFFFFFFB to 5 is 10 ms.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

}  // namespace vt::crash
