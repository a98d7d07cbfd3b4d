// The system-facts library's one exception type.
#pragma once

#include "base/error.h"

namespace vt::sys {

class Error : public base::Error {
 public:
  using base::Error::Error;
};

}  // namespace vt::sys
