// Start-up and shut-down of the library: every unit's start-up work in a fixed order, done once
// however often Start is called; End undoes it once, on the call that matches the first Start.
#pragma once

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

void StartRasterLibrary();
void EndRasterLibrary();
bool RasterLibraryStarted();

}  // namespace vt::VT_RASTER_NS
