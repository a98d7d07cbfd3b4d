// An ELF file's symbol tables as the crash reporter reads them to name code that nothing else
// names. The first 8 bytes are the address looked up (relative to the load address), the rest
// is the file. libFuzzer's time limit (fuzz/run.sh) catches a file whose cost grows faster than
// its size.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "crash/core/elf_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t relative = 0;
  if (size < sizeof relative) return 0;
  std::memcpy(&relative, data, sizeof relative);
  const std::string_view file(reinterpret_cast<const char*>(data) + sizeof relative,
                              size - sizeof relative);
  std::string name;
  uint64_t start = 0, length = 0;
  if (vt::crash::NearestSymbolInElf(file, relative, name, start, length) &&
      (name.empty() || start > relative))
    __builtin_trap();  // a symbol is named, and lies at or below the address
  return 0;
}
