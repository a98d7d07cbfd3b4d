// Printing a report: this program has no printing, so the answer is always that no printer is
// available, and nothing happens.
#pragma once

#include <string>

namespace vt::crash {

inline constexpr char16_t kNoPrinterText[] = u"No printer is available.";

// False, with the text to show in `message`.
inline bool PrintReportText(const std::string& /*report*/, std::u16string& message) {
  message = kNoPrinterText;
  return false;
}

}  // namespace vt::crash
