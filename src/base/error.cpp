#include "base/error.h"

#include <cstring>

namespace vt::base {

std::string WithOsError(const std::string& message, int err) {
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return message + ". " + text;
}

}  // namespace vt::base
