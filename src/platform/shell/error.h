// The shell library's one exception type.
#pragma once

#include "base/error.h"

namespace vt::shell {

class Error : public base::Error {
 public:
  using base::Error::Error;
};

}  // namespace vt::shell
