// Starts a program on the X display named by DISPLAY and prints, in milliseconds from its exec,
// when its first window was mapped and when that window's first frame reached the screen: the
// first drawing into the window (reported by the X server's DAMAGE extension) after
// which the screen there differs from what it showed before the start. The program is then
// killed. Its standard error goes to LOG when given. Beside them it prints how long the program's
// main thread had run by then and how long it had waited for a processor (from the kernel's
// schedstat), which tell a busy machine's delays from the program's own work.
//   first_frame [--log LOG] PROGRAM [ARGS...]
// Prints "map MS frame MS run MS waited MS"; exits 1 when nothing showed within 30 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct ImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};
using Image = std::unique_ptr<XImage, ImageDeleter>;

Image Grab(Display* dpy, Window root, int x, int y, unsigned w, unsigned h) {
  return Image(XGetImage(dpy, root, x, y, w, h, AllPlanes, ZPixmap));
}

// Whether the screen's rectangle (x, y, w, h) differs from the same place of `before`.
bool Differs(const XImage& before, const XImage& now, int x, int y) {
  for (int row = 0; row < now.height; ++row)
    for (int col = 0; col < now.width; ++col)
      if (XGetPixel(const_cast<XImage*>(&now), col, row) !=
          XGetPixel(const_cast<XImage*>(&before), x + col, y + row))
        return true;
  return false;
}

// Whether the window's place on the screen differs from what it showed before the start.
bool Drawn(Display* dpy, Window root, const XImage& before, const XWindowAttributes& a) {
  Image now = Grab(dpy, root, a.x, a.y, a.width, a.height);
  return now && Differs(before, *now, a.x, a.y);
}

pid_t Spawn(char** argv, const char* log) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int out = open("/dev/null", O_WRONLY);
  int err = log ? open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644) : out;
  dup2(out, 1);
  dup2(err, 2);
  execvp(argv[0], argv);
  _exit(127);
}

struct Shown {
  double map = -1;
  double frame = -1;
};

// The main thread's time on a processor and waiting for one, in milliseconds.
struct Scheduled {
  double run = -1;
  double waited = -1;
};

Scheduled ReadSchedstat(pid_t pid) {
  Scheduled s;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
  if (FILE* f = std::fopen(path, "r")) {
    unsigned long long run = 0, waited = 0;
    if (std::fscanf(f, "%llu %llu", &run, &waited) == 2) {
      s.run = static_cast<double>(run) / 1e6;
      s.waited = static_cast<double>(waited) / 1e6;
    }
    std::fclose(f);
  }
  return s;
}

// Follows the root window's events until the first mapped window's frame shows. A frame counts
// from the event that reported it, not from the look at the screen that confirmed it.
Shown Follow(Display* dpy, Window root, const XImage& before, Clock::time_point t0,
             int damage_base) {
  Shown shown;
  std::optional<XWindowAttributes> window;
  pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
  while (shown.frame < 0 && MsSince(t0) < 30000) {
    if (!XPending(dpy) && poll(&pfd, 1, 100) <= 0) continue;
    XEvent event;
    XNextEvent(dpy, &event);
    const double at = MsSince(t0);
    if (event.type == MapNotify && !window) {
      shown.map = at;
      window.emplace();
      XGetWindowAttributes(dpy, event.xmap.window, &*window);
      // Drawing may come before the damage object exists: the screen is looked at once now.
      XDamageCreate(dpy, event.xmap.window, XDamageReportNonEmpty);
    } else if (event.type == damage_base + XDamageNotify && window) {
      XDamageSubtract(dpy, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
    } else {
      continue;
    }
    if (Drawn(dpy, root, before, *window)) shown.frame = at;
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = nullptr;
  int first = 1;
  if (argc > 3 && std::strcmp(argv[1], "--log") == 0) {
    log = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: first_frame [--log LOG] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  int damage_base = 0, error_base = 0;
  if (!dpy || !XDamageQueryExtension(dpy, &damage_base, &error_base)) {
    std::fprintf(stderr, "first_frame: no display with the DAMAGE extension\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  Image before = Grab(dpy, root, 0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0));
  XSync(dpy, True);
  const Clock::time_point t0 = Clock::now();
  pid_t pid = Spawn(argv + first, log);
  Shown shown = Follow(dpy, root, *before, t0, damage_base);
  const Scheduled scheduled = ReadSchedstat(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::printf("map %.1f frame %.1f run %.1f waited %.1f\n", shown.map, shown.frame, scheduled.run,
              scheduled.waited);
  return shown.frame < 0 ? 1 : 0;
}
