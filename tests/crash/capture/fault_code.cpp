/*
 * Raises real faults through volatile values, so the compiler cannot work out the outcome in
 * advance.
 */
#include "fault_code.h"

#include <cstring>

namespace vt::crash::test {
namespace {
int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile bool g_keep_going = true;
}  // namespace

void WriteThroughNull() { *g_null = 1; }

void ReadThroughNull() {
  volatile int value = *g_null;
  (void)value;
}

int DivideByZero() { return g_seven / g_zero; }

__attribute__((noinline)) void ClearsThroughTheCLibrary() {
  static volatile size_t size = 4096;
  std::memset(g_null, 0, size);
  // Keeps memset from being a tail call, so this function's frame stays on the stack as its
  // caller.
  asm volatile("");
}

__attribute__((noinline)) int OverflowStack(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  // The volatile read after the call needs this frame, so the recursion cannot become a loop.
  if (g_keep_going) return OverflowStack(depth + 1) + frame[0];
  return frame[0];
}

}  // namespace vt::crash::test
