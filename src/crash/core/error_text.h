// The text of a system error code, as the crash reporter writes it into reports.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

// The system's text for an error code (an errno value; socket errors are errno values here),
// with every CR made a blank and every LF removed. A code the system has no text for gives
// "Error $<hex code>".
std::string ErrorCodeToTextA(uint32_t code);
std::u16string ErrorCodeToTextW(uint32_t code);

}  // namespace vt::crash
