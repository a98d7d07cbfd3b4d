// Faults made on purpose, out of the compiler's sight.
#pragma once

namespace vt::crash::testing {

void WriteThroughNull();
void ReadThroughNull();
int DivideByZero();
// Recurses until the stack runs out.
int OverflowStack(int depth);

}  // namespace vt::crash::testing
