// The language side of the direct buttons and labels. The direct controls lie below the
// program and know nothing of languages, so these adapters give them the language interface.
#pragma once

#include <memory>

#include "app/apply_language.h"
#include "classlib/component.h"

namespace vt::app {

// An adapter for a TVellDirectButton or a TVellDirectLabel; null for any other component.
std::unique_ptr<ILanguageControl> DirectLanguageControl(classlib::TComponent* component);

}  // namespace vt::app
