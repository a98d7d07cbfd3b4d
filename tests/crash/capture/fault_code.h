// Faults made on purpose, out of the compiler's sight.
#pragma once

namespace vt::crash::test {

void WriteThroughNull();
void ReadThroughNull();
int DivideByZero();
// Clears memory at a null pointer through the C library's memset, which keeps no frame pointer:
// the fault lies in the library, called from ClearsThroughTheCLibrary.
void ClearsThroughTheCLibrary();
// Recurses until the stack runs out.
int OverflowStack(int depth);

}  // namespace vt::crash::test
