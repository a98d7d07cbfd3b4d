// How this program shows a failure: the exception box and the assistants in the crash-dialog
// process (the program started again as presenter), with the screenshot taken before the box
// appears and the send's progress window there too. Where no presenter can start (no display),
// the handler thread falls back to the console.
#pragma once

namespace vt::crash {

// Makes the box the handler thread's presentation; the console stays the fallback.
void InstallBoxPresentation();
void UninstallBoxPresentation();

}  // namespace vt::crash
