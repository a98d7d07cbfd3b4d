// A width x height map of 32-bit integers, row-major: the kernel resampler's weight table.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/ns.h"
#include "raster/persistent.h"

namespace vt::VT_RASTER_NS {

class TIntegerMap : public TCustomMap {
 public:
  const TClass& ClassType() const override;
  bool Empty() const override { return values_.empty(); }
  int32_t& Value(int x, int y) { return values_[static_cast<size_t>(y) * width_ + x]; }
  int32_t* Row(int y) { return values_.data() + static_cast<size_t>(y) * width_; }

 protected:
  void ApplyNewSize(int& width, int& height, int new_width, int new_height) override;

 private:
  std::vector<int32_t> values_;
};

}  // namespace vt::VT_RASTER_NS
