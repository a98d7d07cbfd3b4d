// The symbol maps as the decoder's name and line sources: the report's disassembly names call
// targets and numbers its lines through these.
#pragma once

#include <cstdint>
#include <functional>

#include "crash/core/disasm_function.h"

namespace vt::crash {

// The process environment with one more name source: a loaded object's dynamic symbol first
// (the names the decoder knows the run-time's routines by), else the function of the symbol
// map that starts at the address ("unit.function").
ParserEnvironment SymbolMapEnvironment();

// The source line of an address from the symbol maps (0 unknown), remembering the range of
// the last answer.
std::function<int(uint64_t)> SymbolMapLineSource();

}  // namespace vt::crash
