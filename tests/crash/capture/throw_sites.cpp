#include "throw_sites.h"

#include <stdexcept>
#include <vector>

namespace vt::crash::testing {

__attribute__((noinline)) void ThrowDeep() {
  throw std::runtime_error("thrown deep");
}

__attribute__((noinline)) void CallThrowDeep() {
  ThrowDeep();
  asm volatile("");  // keeps the call a call, not a jump
}

__attribute__((noinline)) void CallLibraryThrow() {
  std::__throw_runtime_error("thrown by the library");
}

__attribute__((noinline)) void CallCallLibraryThrow() {
  CallLibraryThrow();
  asm volatile("");
}

__attribute__((noinline)) void CallVectorAt() {
  std::vector<int> none;
  static volatile size_t index = 3;
  (void)none.at(index);
  asm volatile("");
}

__attribute__((noinline)) void CallCallVectorAt() {
  CallVectorAt();
  asm volatile("");
}

extern "C" void vt_call_without_frame_pointer(void (*inner)());

__attribute__((noinline)) void CallAcrossABreak() {
  vt_call_without_frame_pointer(&CallThrowDeep);
  asm volatile("");
}

bool InFunction(uint64_t address, void (*function)(), uint64_t size) {
  const uint64_t entry = reinterpret_cast<uint64_t>(function);
  return address > entry && address < entry + size;
}

}  // namespace vt::crash::testing
