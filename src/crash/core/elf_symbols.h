// The nearest function symbol below an address of this process, from the symbol tables
// (.symtab, and .dynsym) of the file of the loaded object that holds it: also the functions a
// library does not export, which the dynamic linker cannot name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::crash {

struct NearestElfSymbol {
  std::string module;        // the object's file name without its folder; empty: no object
  uint64_t module_base = 0;  // the object's load address
  std::string name;          // empty when no function symbol lies below the address
  uint64_t start = 0;        // the symbol's address
  uint64_t size = 0;         // its size as the table gives it (0: unknown)
};

// Looks the address up; the file is mapped and only its section headers, symbol tables and
// their names are read, every offset and size checked against the file.
NearestElfSymbol FindNearestElfSymbol(uint64_t address);

// The same within one ELF file's bytes, for an address relative to its load address. The cost
// is linear in the file's size, whatever its tables claim: the first .symtab and the first
// .dynsym are read, each symbol once.
bool NearestSymbolInElf(std::string_view bytes, uint64_t relative, std::string& name,
                        uint64_t& start, uint64_t& size);
// Within the file at `path` (a loaded object's path as the system gives it).
bool NearestSymbolInElfFile(const char* path, uint64_t relative, std::string& name,
                            uint64_t& start, uint64_t& size);

}  // namespace vt::crash
