// A plain message in the desktop's own dialog, for what must be said before the program's own
// windows exist (as the system's message box is used before any form).
#pragma once

#include <string>

namespace vt::win {

// Shows `text` (UTF-8) in a modal error dialog titled `title` and waits until it is closed.
// False when no display can be opened.
bool ShowPlainErrorMessage(const std::string& title, const std::string& text);

}  // namespace vt::win
