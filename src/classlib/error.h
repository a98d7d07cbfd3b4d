// The class library's exception type. It raises where the development environment's class
// library raises, with that library's message text.
#pragma once

#include "base/error.h"

namespace vt::classlib {

class Error : public base::Error {
 public:
  using base::Error::Error;
};

}  // namespace vt::classlib
