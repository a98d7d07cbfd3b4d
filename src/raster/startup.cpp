#include "raster/startup.h"

#include "raster/bindings.h"
#include "raster/bitmap.h"
#include "raster/blend.h"
#include "raster/filters.h"
#include "raster/low_level.h"
#include "raster/micro_tiles.h"
#include "raster/resamplers.h"
#include "raster/theme.h"
#include "raster/transforms.h"

namespace vt::VT_RASTER_NS {
namespace {

struct Unit {
  void (*start)();
  void (*end)();
};

void Nothing() {}

// In start-up order; shut-down runs backwards. The ordinal-map, repaint-optimiser and backend
// units have no start-up work here: what theirs would keep (a processor count, a temporary
// folder for mapped files, a stock font handle) has no reader in this library.
const Unit kUnits[] = {
    {InitSystemUnit, FinalizeSystemUnit},
    {Nothing, FreeRegistries},
    {InitLowLevelUnit, Nothing},
    {InitBlendUnit, FinalizeBlendUnit},
    {InitFiltersUnit, Nothing},
    {InitTransformsUnit, Nothing},
    {InitResamplersUnit, FinalizeResamplersUnit},
#if !VT_RASTER_SECOND_COPY
    {InitThemesUnit, FinalizeThemesUnit},
    {InitMicroTilesUnit, Nothing},
#endif
    {InitBitmapUnit, Nothing},
};

int start_count = 0;

}  // namespace

void StartRasterLibrary() {
  if (start_count++ > 0) return;
  for (const Unit& u : kUnits) u.start();
}

void EndRasterLibrary() {
  if (start_count == 0 || --start_count > 0) return;
  for (auto it = std::rbegin(kUnits); it != std::rend(kUnits); ++it) it->end();
}

bool RasterLibraryStarted() {
  return start_count > 0;
}

}  // namespace vt::VT_RASTER_NS
