// The debug-output sink: where the system writes diagnostics that a developer, not a user,
// reads (raw read failures, dropped exceptions). One line per message, to standard error
// when VT_DEBUG_OUTPUT is set in the environment; tests can capture it.
#pragma once

#include <functional>
#include <string_view>

#include "base/text.h"

namespace vt::base {

void DebugOutput(StringView message);
void DebugOutput(std::string_view utf8_message);

// Replaces the sink for the rest of the process (tests); an empty function restores the default.
using DebugSink = std::function<void(const std::string& utf8_line)>;
void SetDebugSink(DebugSink sink);

}  // namespace vt::base
