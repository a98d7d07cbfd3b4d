/*
 * Supplies the integer map's class descriptor and its resizing, which sets all cells to 0 and
 * keeps no old values.
 */
#include "raster/integer_map.h"

namespace vt::VT_RASTER_NS {

const TClass& TIntegerMap::ClassType() const {
  static const TClass c{
      "TIntegerMap", nullptr, {}, []() -> TPersistent* { return new TIntegerMap; }};
  return c;
}

void TIntegerMap::ApplyNewSize(int& width, int& height, int new_width, int new_height) {
  values_.assign(static_cast<size_t>(new_width) * new_height, 0);
  width = new_width;
  height = new_height;
}

}  // namespace vt::VT_RASTER_NS
