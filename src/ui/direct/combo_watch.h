// While a combo box's drop-down is open, two application-wide events close it: the
// application going inactive, and a mouse press anywhere in the program outside the
// drop-down window (the drop-down never takes the activation, so it cannot lose it). Both
// are hooked once for all open drop-downs and given back, unchanged, when the last one
// closes or its box is destroyed, so no installed handler ever reaches a freed box.
#pragma once

namespace vt::direct {

class TVellDirectCombobox;

// Adds the box to the open drop-downs; the first one installs the handlers.
void WatchDropDown(TVellDirectCombobox* box);
// Takes the box out; the last one gives the handlers that were set before back.
void UnwatchDropDown(TVellDirectCombobox* box);
// Whether the box's drop-down is being watched.
bool DropDownWatched(const TVellDirectCombobox* box);

}  // namespace vt::direct
