/*
 * Wraps the symbol map lookups as callbacks that a disassembler can call for the addresses it
 * names or numbers.
 */
#include "crash/core/map_file_hooks.h"

#include <algorithm>
#include <memory>

#include "crash/core/disasm_process.h"
#include "crash/core/map_file_cache.h"

namespace vt::crash {

ParserEnvironment SymbolMapEnvironment() {
  ParserEnvironment env = ProcessEnvironment();
  env.symbol = [](uint64_t address) {
    std::string name = SymbolAt(address);
    return name.empty() ? PublicNameAtAddress(address) : name;
  };
  return env;
}

std::function<int(uint64_t)> SymbolMapLineSource() {
  struct Range {
    int32_t line = 0;
    uint64_t start = 0, end = 0;
  };
  // Shared by every copy of the returned function, so copies continue from one remembered range
  // and must not run on several threads at the same time.
  auto range = std::make_shared<Range>();
  return [range](uint64_t address) {
    CachedLineAtAddress(address, range->line, range->start, range->end);
    return std::max(0, range->line);
  };
}

}  // namespace vt::crash
