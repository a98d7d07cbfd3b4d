// Starting the raster library for the program: both copies, the first before the second, once
// at start-up and before any window that draws with it (the screen-region picker) is made.
#pragma once

namespace vt::app {

void StartGraphicsLibraries();
void EndGraphicsLibraries();

// The second copy, compiled apart because its headers name another namespace.
void StartSecondGraphicsCopy();
void EndSecondGraphicsCopy();
bool SecondGraphicsCopyStarted();

}  // namespace vt::app
