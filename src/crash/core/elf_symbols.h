// The nearest function symbol below an address of this process, from the symbol tables
// (.symtab, and .dynsym) of the file of the loaded object that holds it: also the functions a
// library does not export, which the dynamic linker cannot name.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

struct NearestElfSymbol {
  std::string module;        // the object's file name without its folder; empty: no object
  uint64_t module_base = 0;  // the object's load address
  std::string name;          // empty when no function symbol lies below the address
  uint64_t start = 0;        // the symbol's address
  uint64_t size = 0;         // its size as the table gives it (0: unknown)
};

// Looks the address up; the file is read with every offset and size checked against it.
NearestElfSymbol FindNearestElfSymbol(uint64_t address);

// The same within one ELF file's bytes, for an address relative to its load address (tests).
bool NearestSymbolInElf(const std::string& bytes, uint64_t relative, std::string& name,
                        uint64_t& start, uint64_t& size);

}  // namespace vt::crash
