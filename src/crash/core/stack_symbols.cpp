/*
 * Looks up the function, unit and line of an address. A module's own map is asked first, and only
 * when it yields no function name does the lookup fall back to the dynamic linker's exported
 * names.
 */
#include "crash/core/stack_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>

#include "crash/core/map_file_cache.h"

namespace vt::crash {
namespace {

// Libraries export their C++ functions under their mangled names; reports show them as written.
std::string Demangled(const char* name) {
  int status = 0;
  // With a null buffer the demangler allocates the text itself, so it is freed here. A plain C
  // name fails to demangle and is returned unchanged.
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string text = status == 0 && plain ? plain : name;
  std::free(plain);
  return text;
}

}  // namespace

bool ExportedSymbols::Describe(uint64_t address, AddressSymbol* out) const {
  // dladdr can succeed for an address in a loaded object without finding a symbol, hence the null
  // tests.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname || !info.dli_saddr)
    return false;
  *out = {};
  out->function = Demangled(info.dli_sname);
  out->functionStart = reinterpret_cast<uint64_t>(info.dli_saddr);
  return true;
}

bool ProcessSymbols::HasMap(const ImageModule& module) const {
  const uint64_t inside = module.codeStart ? module.codeStart : module.imageStart;
  return inside && GetModuleMapFile(reinterpret_cast<const void*>(inside))->Loaded;
}

bool ProcessSymbols::Describe(uint64_t address, AddressSymbol* out) const {
  AddressDebugInfo info;
  if (address && GetAddressDebugInfo(reinterpret_cast<const void*>(address), nullptr, info) &&
      !info.public_name.empty()) {
    *out = {};
    out->function = info.public_name;
    out->functionStart = info.public_address;
    out->unit = info.unit;
    out->line = info.line;
    return true;
  }
  return ExportedSymbols().Describe(address, out);
}

}  // namespace vt::crash
