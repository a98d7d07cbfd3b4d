#include "crash/core/stack_symbols.h"

#include <dlfcn.h>

namespace vt::crash {

bool ExportedSymbols::Describe(uint64_t address, AddressSymbol* out) const {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname || !info.dli_saddr)
    return false;
  *out = {};
  out->function = info.dli_sname;
  out->functionStart = reinterpret_cast<uint64_t>(info.dli_saddr);
  return true;
}

}  // namespace vt::crash
