// The store library's one exception type.
#pragma once

#include "base/error.h"

namespace vt::store {

class Error : public base::Error {
 public:
  using base::Error::Error;
};

}  // namespace vt::store
