// The program's folders in the user's XDG base folders, private to the user: settings and the
// registry stand-in under $XDG_CONFIG_HOME (else ~/.config), the report file under
// $XDG_STATE_HOME (else ~/.local/state). Each is "<base>/velltarvik", made 0700 when missing.
#pragma once

#include <string>

namespace vt::base {

// The user's home: $HOME when it is absolute, else the account's; empty when there is none.
std::string UserHome();

// "<config home>/velltarvik", made when missing; empty when there is no home to put it in or
// it cannot be made safely (see OpenFolderSafely).
std::string UserConfigFolder();
// "<state home>/velltarvik", made when missing; empty as above.
std::string UserStateFolder();

}  // namespace vt::base
