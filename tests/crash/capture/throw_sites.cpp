#include "throw_sites.h"

#include <stdexcept>

namespace vt::crash::testing {

__attribute__((noinline)) void ThrowDeep() { throw std::runtime_error("thrown deep"); }

__attribute__((noinline)) void CallThrowDeep() {
  ThrowDeep();
  asm volatile("");  // keeps the call a call, not a jump
}

bool InFunction(uint64_t address, void (*function)(), uint64_t size) {
  const uint64_t entry = reinterpret_cast<uint64_t>(function);
  return address > entry && address < entry + size;
}

}  // namespace vt::crash::testing
