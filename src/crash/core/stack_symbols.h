// What the stack walker needs to know about the code at an address: the function (public
// symbol) that holds it, the source unit and the line.
#pragma once

#include <cstdint>
#include <string>

#include "crash/core/memory_image.h"

namespace vt::crash {

struct AddressSymbol {
  std::string function;        // empty when unknown
  uint64_t functionStart = 0;  // 0 when unknown
  std::string unit;            // source unit, empty when unknown
  int32_t line = 0;            // 0 or less when unknown
};

class StackSymbols {
 public:
  virtual ~StackSymbols() = default;
  // True when the module carries a symbol map (functions of its own, units and lines). A
  // module without one only has exported names, which the walker checks against the code.
  virtual bool HasMap(const ImageModule& module) const = 0;
  // What is known of the address; false when nothing is.
  virtual bool Describe(uint64_t address, AddressSymbol* out) const = 0;
};

// The dynamic linker's view: exported names and their addresses, no units or lines.
class ExportedSymbols : public StackSymbols {
 public:
  bool HasMap(const ImageModule&) const override { return false; }
  bool Describe(uint64_t address, AddressSymbol* out) const override;
};

}  // namespace vt::crash
