// The base library's one exception type. Code that raises where the system's class library
// raises throws this, with that library's message text, so callers can catch one type.
#pragma once

#include <stdexcept>
#include <string>

#include "base/text.h"

namespace vt::base {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& utf8_message) : std::runtime_error(utf8_message) {}
  explicit Error(StringView message) : std::runtime_error(ToUtf8(message)) {}

  String Message() const { return FromUtf8(what()); }
};

// The text of errno value `err`, as the OS would explain it.
std::string OsErrorText(int err);

// The message with the text of errno value `err` appended, as the OS would explain it.
std::string WithOsError(const std::string& message, int err);

}  // namespace vt::base
