// Putting resampled colours into a destination by draw mode, one pixel or one row at a time.
#pragma once

#include "raster/bitmap.h"

namespace vt::VT_RASTER_NS {

// One pixel: stored (opaque), blended with the master alpha by the source's combine mode,
// handed to the callback (custom), or stored unless it is the source's outer colour.
class PixelWriter {
 public:
  PixelWriter(const TCustomBitmap32& src, TDrawMode mode, const TPixelCombineEvent& combine);
  void operator()(TColor32 c, TColor32& d) const;

 private:
  TDrawMode mode_;
  BlendMemExRoutine* blend_;
  uint32_t master_;
  TColor32 outer_;
  const TPixelCombineEvent& combine_;
};

// A row of source pixels onto a row of destination pixels, as TransferBlock does.
void ApplyRow(const TColor32* s, TColor32* d, int n, const TCustomBitmap32& src, TDrawMode mode,
              const TPixelCombineEvent& combine);

// dmCustom without a callback draws as dmOpaque.
inline TDrawMode EffectiveMode(TDrawMode mode, const TPixelCombineEvent& combine) {
  return mode == dmCustom && !combine ? dmOpaque : mode;
}

}  // namespace vt::VT_RASTER_NS
