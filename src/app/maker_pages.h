// The maker's web pages that the main window and its menu open, on the maker's servers named in
// services/server_addresses.h (no such servers exist: a browser shows that it cannot reach them).
#pragma once

#include "base/text.h"

namespace vt::app {

base::String HomePage();
base::String ForumPage();
base::String HelpPage();
base::String ContactPage();
// Where translators find how to bring the program into their language.
base::String TranslatePage();
// A social network's like-box for the maker's page there (292 x 62, light colours, no faces,
// header or stream, with border).
base::String FacebookLikeBoxPage();

}  // namespace vt::app
