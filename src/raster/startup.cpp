#include "raster/startup.h"

#include "raster/bindings.h"
#include "raster/bitmap.h"
#include "raster/blend.h"
#include "raster/filters.h"
#include "raster/low_level.h"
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

// In start-up order; shut-down runs backwards.
const Unit kUnits[] = {
    {InitSystemUnit, FinalizeSystemUnit},
    {Nothing, FreeRegistries},
    {InitLowLevelUnit, Nothing},
    {InitBlendUnit, FinalizeBlendUnit},
    {InitFiltersUnit, Nothing},
    {Nothing, Nothing},  // ordinal maps: the processor count it would read has no reader
    {InitTransformsUnit, Nothing},
    {InitResamplersUnit, FinalizeResamplersUnit},
#if !VT_RASTER_SECOND_COPY
    {InitThemesUnit, FinalizeThemesUnit},
#endif
    {Nothing, Nothing},  // backends: the temporary folder is kept for files no class maps
    {Nothing, Nothing},  // drawing-layer backends: no stock font handle to keep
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
