// The message shown when the program cannot go on (no language file): a plain box, since
// neither the language's texts nor, perhaps, the skins can be relied on.
#pragma once

#include "base/text.h"

namespace vt::app {

// Shows `text` modally in a plain message box centred on the screen, titled with the
// program's name, until the user closes it.
void ShowFatalMessage(const base::String& text);

}  // namespace vt::app
