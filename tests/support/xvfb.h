// End-to-end tests on the GTK backend: a private Xvfb on a free display, so that parallel runs
// never meet, and a loop that runs the program's messages until a condition holds.
//
// VT_E2E_COMPOSITOR names a compositing manager (such as xcompmgr) to start on the display,
// for a look at the screen as a desktop with compositing shows it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/win/window.h"

namespace vt::test {

// Windows of the program under test come and go while a test looks at them: an error about one
// that is already gone must not end the test, as Xlib's own handler would. A test that runs GTK
// itself gets GTK's handler over this one when GTK opens the display.
inline int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

class Xvfb {
 public:
  bool Start(const char* size = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // A test that ends without its destructors (an X error's default handler calls exit)
      // must not leave the server behind holding its output open.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-br", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Beside busy processes the server took over ten seconds to come up; given up on, it found
    // its pipe closed ("Cannot write display number") and the test failed without a display.
    while (poll(&p, 1, 60000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    XSetErrorHandler(IgnoreXErrors);
    StartCompositor();
    return true;
  }
  ~Xvfb() {
    for (pid_t pid : {compositor_, pid_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  void StartCompositor() {
    const char* program = std::getenv("VT_E2E_COMPOSITOR");
    if (!program || !*program) return;
    compositor_ = fork();
    if (compositor_ == 0) {
      execlp(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it owns the screen's compositing-manager selection.
    Display* probe = XOpenDisplay(display_.c_str());
    if (!probe) return;
    const Atom selection = XInternAtom(probe, "_NET_WM_CM_S0", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (XGetSelectionOwner(probe, selection) == None && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(probe);
  }

  pid_t pid_ = -1;
  pid_t compositor_ = -1;
  std::string display_;
};

// Runs the loop until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    win::ProcessPendingMessages();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The screen's pixel as 0xRRGGBB.
inline uint32_t ScreenPixel(Display* d, int x, int y) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFF;
  uint32_t px = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
  XDestroyImage(img);
  return px;
}

// Openbox on the display, started by the test; ready once it manages a new window (it frames
// it), which is later than when it first claims the screen.
class Openbox {
 public:
  bool Start(Display* probe) {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return false;
    Window w = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(probe, w);
    XSync(probe, False);
    bool framed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!framed && std::chrono::steady_clock::now() < end) {
      Window root, parent, *kids = nullptr;
      unsigned n = 0;
      if (XQueryTree(probe, w, &root, &parent, &kids, &n)) framed = parent != root;
      if (kids) XFree(kids);
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(probe, w);
    XSync(probe, False);
    return framed;
  }
  ~Openbox() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace vt::test
