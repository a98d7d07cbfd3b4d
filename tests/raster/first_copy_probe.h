// Facts about the first copy of the library, for the second copy's tests, which cannot
// include the first copy's headers beside their own.
#pragma once

#include <string>

namespace vt::raster::test {

int FirstCopyRegistryCount();
bool FirstCopyStarted();
const void* FirstCopyProductTable();

}  // namespace vt::raster::test
