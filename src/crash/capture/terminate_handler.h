// The C++ run-time's abnormal termination: the exception that nobody caught (or, without one,
// an abnormal program termination) is reported before the program aborts.
#pragma once

namespace vt::crash {

// Sets the terminate handler (the one found is kept for the uninstall).
void InstallTerminateHandler();
void UninstallTerminateHandler();

}  // namespace vt::crash
