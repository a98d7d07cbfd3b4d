// Forwards to the raster copy in raster_lumo; the macros stand before the include so that
// startup.h declares its functions there.
#define VT_RASTER_NS raster_lumo
#define VT_RASTER_SECOND_COPY 1
#include "raster/startup.h"

#include "app/graphics_start.h"

namespace vt::app {

void StartSecondGraphicsCopy() {
  raster_lumo::StartRasterLibrary();
}

void EndSecondGraphicsCopy() {
  raster_lumo::EndRasterLibrary();
}

bool SecondGraphicsCopyStarted() {
  return raster_lumo::RasterLibraryStarted();
}

}  // namespace vt::app
