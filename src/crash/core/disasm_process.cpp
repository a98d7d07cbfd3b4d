/*
 * Gives the function parser its view of the running process: code bytes, the bounds of the code
 * around an address, and names for functions and pointer cells. Bounds and cell names come from
 * walking the loaded objects with dl_iterate_phdr, where a query struct carries the question in
 * and the answer out, and a nonzero return ends the walk. ProcessEnvironment hands the two name
 * lookups to the parser as callbacks. The dynamic tables are read in place, not through
 * ProcessMemory::Read.
 */
#include "crash/core/disasm_process.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace vt::crash {
namespace {

struct SegmentQuery {
  uint64_t address = 0;
  uint64_t start = 0, end = 0;
  bool found = false;
};

int FindCodeSegment(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<SegmentQuery*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    uint64_t start = info->dlpi_addr + ph.p_vaddr;
    if (q->address >= start && q->address < start + ph.p_memsz) {
      q->start = start;
      q->end = start + ph.p_memsz;
      q->found = true;
      return 1;
    }
  }
  return 0;
}

struct CellQuery {
  uint64_t cell = 0;
  std::string name;
};

// A pointer in a loaded dynamic section: relocated by the loader as a rule, else relative.
uint64_t DynamicPointer(uint64_t value, uint64_t base) {
  // A base of 0 (an executable linked to fixed addresses) leaves the value as it is. With base
  // 0x7f0000000000, 0x3c8 becomes 0x7f00000003c8.
  return value < base ? value + base : value;
}

// Takes segments of any protection, since import cells lie in data and not in code.
bool InLoadedSegment(const dl_phdr_info* info, uint64_t address) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    uint64_t start = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && address >= start && address < start + ph.p_memsz) return true;
  }
  return false;
}

void SearchRelocations(const ElfW(Rela) * table, uint64_t bytes, const ElfW(Sym) * symbols,
                       const char* strings, uint64_t base, CellQuery* q) {
  for (uint64_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
    if (base + table[i].r_offset != q->cell) continue;
    uint64_t index = ELF64_R_SYM(table[i].r_info);
    // Symbol index 0 means the relocation refers to no symbol, as a relative one does; the name
    // then stays empty.
    if (index) q->name = strings + symbols[index].st_name;
    return;
  }
}

int FindCellName(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<CellQuery*>(data);
  // Only this return lets the walk go on. Once the object holding the cell is found, 1 is returned
  // even without a name, as no other object can answer.
  if (!InLoadedSegment(info, q->cell)) return 0;
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  if (!dynamic) return 1;
  uint64_t base = info->dlpi_addr;
  uint64_t jmprel = 0, pltSize = 0, rela = 0, relaSize = 0, symtab = 0, strtab = 0;
  bool relaKind = true;
  for (auto* d = dynamic; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_JMPREL:
        jmprel = DynamicPointer(d->d_un.d_ptr, base);
        break;
      case DT_PLTRELSZ:
        pltSize = d->d_un.d_val;
        break;
      case DT_PLTREL:
        // Entries without an addend are shorter than ElfW(Rela) and would be read at wrong
        // offsets, so such an object is given up below.
        relaKind = d->d_un.d_val == DT_RELA;
        break;
      case DT_RELA:
        rela = DynamicPointer(d->d_un.d_ptr, base);
        break;
      case DT_RELASZ:
        relaSize = d->d_un.d_val;
        break;
      case DT_SYMTAB:
        symtab = DynamicPointer(d->d_un.d_ptr, base);
        break;
      case DT_STRTAB:
        strtab = DynamicPointer(d->d_un.d_ptr, base);
        break;
      default:
        break;
    }
  }
  if (!symtab || !strtab || !relaKind) return 1;
  auto* symbols = reinterpret_cast<const ElfW(Sym)*>(symtab);
  auto* strings = reinterpret_cast<const char*>(strtab);
  if (jmprel)
    SearchRelocations(reinterpret_cast<const ElfW(Rela)*>(jmprel), pltSize, symbols, strings, base,
                      q);
  // Cells bound outside the PLT, such as those of imported data, have their relocations in the
  // general table.
  if (q->name.empty() && rela)
    SearchRelocations(reinterpret_cast<const ElfW(Rela)*>(rela), relaSize, symbols, strings, base,
                      q);
  return 1;
}

}  // namespace

bool ProcessMemory::Read(uint64_t address, void* out, size_t count) const {
  return SafeReadMemory(address, out, count, snapshot_);
}

// Leaves start and end untouched when it returns false. The snapshot is the fallback for code
// outside any loaded object, such as code generated at run time.
bool ProcessMemory::CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const {
  SegmentQuery q;
  q.address = address;
  dl_iterate_phdr(FindCodeSegment, &q);
  if (q.found) {
    *start = q.start;
    *end = q.end;
    return true;
  }
  MemorySnapshot own;
  // Takes a fresh snapshot only when none was given; own is declared outside so that it outlives
  // the reference.
  const MemorySnapshot& snapshot = snapshot_ ? *snapshot_ : (own = SnapshotReadableMemory());
  for (auto& range : snapshot.ranges) {
    if (address >= range.start && address < range.end &&
        range.memoryClass != MemoryClass::kNotReadable) {
      *start = range.start;
      *end = range.end;
      return true;
    }
  }
  return false;
}

std::string SymbolAt(uint64_t address) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname) return "";
  // dladdr also answers for addresses inside a function, so the start is compared to keep those
  // unnamed.
  return reinterpret_cast<uint64_t>(info.dli_saddr) == address ? info.dli_sname : "";
}

std::string ImportCellName(uint64_t cell) {
  CellQuery q;
  q.cell = cell;
  dl_iterate_phdr(FindCellName, &q);
  return q.name;
}

ParserEnvironment ProcessEnvironment() {
  ParserEnvironment env;
  env.symbol = SymbolAt;
  env.importCell = ImportCellName;
  return env;
}

}  // namespace vt::crash
