/*
 * Starts the two raster copies in order and ends them in reverse order.
 */
#include "app/graphics_start.h"

#include "raster/startup.h"

namespace vt::app {

void StartGraphicsLibraries() {
  raster::StartRasterLibrary();
  StartSecondGraphicsCopy();
}

void EndGraphicsLibraries() {
  EndSecondGraphicsCopy();
  raster::EndRasterLibrary();
}

}  // namespace vt::app
