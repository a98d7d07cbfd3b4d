#include "base/error.h"

#include <cstring>

namespace vt::base {

std::string OsErrorText(int err) {
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not live in buf.
  return strerror_r(err, buf, sizeof buf);
}

std::string WithOsError(const std::string& message, int err) {
  return message + ". " + OsErrorText(err);
}

}  // namespace vt::base
