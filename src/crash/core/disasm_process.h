// The decoder's view of this process: its own code through reads that cannot fault, and the
// names of its dynamic symbols and import cells.
#pragma once

#include <string>

#include "crash/core/disasm_function.h"
#include "crash/core/safe_read.h"
#include "crash/core/x86_instruction.h"

namespace vt::crash {

class ProcessMemory : public MemoryReader {
 public:
  explicit ProcessMemory(const MemorySnapshot* snapshot = nullptr) : snapshot_(snapshot) {}
  bool Read(uint64_t address, void* out, size_t count) const override;
  // The executable segment of the loaded object that holds the address, else its mapping.
  bool CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const override;

 private:
  const MemorySnapshot* snapshot_;
};

// The dynamic symbol that starts exactly at the address; empty when none.
std::string SymbolAt(uint64_t address);
// The symbol a loaded object's relocation binds to this pointer cell; empty when none.
std::string ImportCellName(uint64_t cell);
// Symbol and import names of this process, for the function parser.
ParserEnvironment ProcessEnvironment();

}  // namespace vt::crash
