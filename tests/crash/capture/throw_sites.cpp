/*
 * Builds call chains that end in a throw: from the program's own code, from inside the C++
 * library, or from a callback run by GLib or qsort. Nothing here catches, so the exception travels
 * through the whole chain to the test. Every link must stay a frame of its own: noinline keeps a
 * function out of its caller, and the empty asm after a call keeps the return address inside the
 * calling function.
 */
#include "throw_sites.h"

#include <glib.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace vt::crash::test {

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
  // Volatile, so the compiler cannot work out beforehand that index 3 lies outside an empty
  // vector; the check in at() runs and throws.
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

namespace {

__attribute__((noinline)) gboolean ThrowFromIdleSource(gpointer) {
  CallThrowDeep();
  asm volatile("");
  return G_SOURCE_REMOVE;
}

__attribute__((noinline)) int ThrowFromComparisonOf(const void*, const void*) {
  CallThrowDeep();
  asm volatile("");
  return 0;
}

}  // namespace

uint64_t IdleCallbackEntry() {
  return reinterpret_cast<uint64_t>(&ThrowFromIdleSource);
}

uint64_t ComparisonEntry() {
  return reinterpret_cast<uint64_t>(&ThrowFromComparisonOf);
}

__attribute__((noinline)) void CallThroughAMainLoop() {
  // A context of its own holds just this source, so the iteration dispatches the throwing callback
  // and nothing of the default loop.
  GMainContext* context = g_main_context_new();
  GSource* idle = g_idle_source_new();
  g_source_set_callback(idle, &ThrowFromIdleSource, nullptr, nullptr);
  g_source_attach(idle, context);
  g_main_context_iteration(context, FALSE);
  asm volatile("");
}

__attribute__((noinline)) void CallCallThroughAMainLoop() {
  CallThroughAMainLoop();
  asm volatile("");
}

__attribute__((noinline)) void CallThroughTheCLibrary() {
  int values[] = {3, 1, 2};
  // Sorting three values takes at least one comparison, and the first one throws.
  std::qsort(values, 3, sizeof(int), &ThrowFromComparisonOf);
  asm volatile("");
}

__attribute__((noinline)) void CallCallThroughTheCLibrary() {
  CallThroughTheCLibrary();
  asm volatile("");
}

bool InFunction(uint64_t address, void (*function)(), uint64_t size) {
  return InFunctionAt(address, reinterpret_cast<uint64_t>(function), size);
}

bool InFunctionAt(uint64_t address, uint64_t entry, uint64_t size) {
  // The entry itself is excluded, since a return address follows a call and cannot be the first
  // byte. With entry 0x1000 and size 512, 0x1001 to 0x11ff count.
  return address > entry && address < entry + size;
}

}  // namespace vt::crash::test
