/*
 * Reads the first copy's registry count, started state and product table address afresh at each
 * call.
 */
#include "first_copy_probe.h"

#include "raster/bindings.h"
#include "raster/blend.h"
#include "raster/startup.h"

namespace vt::raster::test {

int FirstCopyRegistryCount() {
  return static_cast<int>(Registries().size());
}

bool FirstCopyStarted() {
  return RasterLibraryStarted();
}

const void* FirstCopyProductTable() {
  return ProductTable;
}

}  // namespace vt::raster::test
