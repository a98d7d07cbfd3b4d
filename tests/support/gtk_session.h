// The frame of an end-to-end program on the GTK backend: a private X server, the backend on
// it and a probe connection for reading the screen back and sending input.
#pragma once

#include <X11/Xlib.h>

#include <cstdio>
#include <functional>

#include "platform/win/gtk/gtk_backend.h"
#include "support/checks.h"
#include "support/xvfb.h"

namespace vt::test {

// Runs `body` with the probe on a screen of `size` and returns what main returns: 1 when the
// session could not be set up or a check failed.
inline int RunOnGtk(const char* size, const std::function<void(Display*)>& body) {
  XInitThreads();
  Xvfb xvfb;
  if (!xvfb.Start(size)) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!win::InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  body(probe);
  XCloseDisplay(probe);
  win::ShutdownWindowSystem();
  return ReportChecks();
}

}  // namespace vt::test
