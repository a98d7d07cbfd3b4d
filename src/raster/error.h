// The raster library's one exception type: bitmap, list and resampling failures raise it with
// the library's own message text.
#pragma once

#include <stdexcept>
#include <string>

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vt::VT_RASTER_NS
