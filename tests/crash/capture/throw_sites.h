// Functions that throw, with known places, for the tests of the throw records.
#pragma once

#include <cstdint>

namespace vt::crash::test {

// Throws std::runtime_error("thrown deep") from ThrowDeep, called by CallThrowDeep.
void CallThrowDeep();
void ThrowDeep();

// The C++ library throws for CallLibraryThrow, called by CallCallLibraryThrow: through
// std::__throw_runtime_error, or through the out-of-range helper of a vector's at().
void CallCallLibraryThrow();
void CallLibraryThrow();
void CallCallVectorAt();
void CallVectorAt();

// CallAcrossABreak calls CallThrowDeep through code that keeps no frame pointer and uses the
// register for something else (as a toolkit may between the main loop and an event handler).
void CallAcrossABreak();

// A library that keeps no frame pointer calls back into the program, which throws: GLib's main
// loop runs an idle callback that calls CallThrowDeep (as GTK's loop runs an event handler), for
// CallThroughAMainLoop called by CallCallThroughAMainLoop; the C library's qsort calls a
// comparison that does, for CallThroughTheCLibrary called by CallCallThroughTheCLibrary.
// The main loop's case runs on a thread of its own: the loop's state of that thread stays behind.
void CallCallThroughAMainLoop();
void CallThroughAMainLoop();
void CallCallThroughTheCLibrary();
void CallThroughTheCLibrary();
// The entries of the callbacks the libraries call.
uint64_t IdleCallbackEntry();
uint64_t ComparisonEntry();

// True when `address` lies in the code of `function` (the first `size` bytes from its entry).
bool InFunction(uint64_t address, void (*function)(), uint64_t size = 512);
bool InFunctionAt(uint64_t address, uint64_t entry, uint64_t size = 512);

}  // namespace vt::crash::test
