// Builds a component (usually a form) and everything on it from a form resource: makes each
// nested object by its registered class name, owned by the root and parented as it is nested,
// sets the properties by name, binds events to the root's published methods, resolves
// references between components once all exist, and then calls Loaded on every component,
// the root first, once. Every component is in the loading state until its Loaded.
//
// A bad resource raises FormResourceError naming the file, the line, the component and the
// property; what was made before the fault stays owned by the root.
#pragma once

#include <string>

#include "classlib/component.h"
#include "classlib/form_text.h"
#include "classlib/resources.h"

namespace vt::classlib {

// Reads `path` (relative to resources/, such as "forms/main.form") into `root`, whose class
// must be the root object's class.
void ReadComponentResource(TComponent& root, const std::string& path,
                           const TResourceSource& source = EmbeddedResources());

// The same from a text already in memory; `file` names it in errors.
void ReadComponentText(TComponent& root, std::string_view text, const std::string& file,
                       const TResourceSource& skins = EmbeddedResources());

}  // namespace vt::classlib
