// The support centre end to end: the real program binary with its browser helper beside it, on a
// private Xvfb, against a loopback feedback server. A real click on the main window's Support
// link opens the centre: a window titled "Support Center", its 680 x 420 page under a skinned
// caption bar, centred on the main window; the page's processes run as the desktop user
// (nobody, through PKEXEC_UID, as the program's window side itself); the caption's close button
// hides the window and the next click on Support shows it again. Skips (exit 0, with the
// reason) when not run as root.
//
// A root program started for a desktop user takes no server address from the environment, so
// the test runs in network and mount namespaces of its own: the feedback server's own name
// resolves to the loopback interface through a private /etc/hosts, and the test's server
// listens there on port 80. Nothing outside the test's namespaces changes.
//
// VT_SUPPORT_SCREENSHOT=<file.png> saves the screen with the centre open.
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "support/checks.h"
#include "support/http_test_server.h"
#include "support/private_desktop.h"
#include "support/program_process.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "support/save_screen.h"
#include "support/x_input.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vt::test::ClickAt;
using vt::test::ProcessUid;
using vt::test::WaitExit;
using vt::test::WaitUntil;

namespace {

using vt::test::kNobody;
using vt::test::ProcessesOf;

// The home page: a light blue page with a dark heading, so that it shows in the client area.
constexpr char kPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Feedback</title>
<style>body { margin: 0; background: #cce0f0; font: 20px sans-serif; }
h1 { margin: 40px; color: #123; }</style></head>
<body><h1>Vell Tarvik feedback</h1><p style="margin: 40px">How can we help?</p></body></html>)html";

uint32_t Pixel(Display* x, int px, int py) {
  XImage* img = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFF;
  const auto value = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
  XDestroyImage(img);
  return value;
}

// The top-level window titled `title`, 0 when there is none.
Window FindWindow(Display* x, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

struct Place {
  int left = 0, top = 0, width = 0, height = 0;
  bool viewable = false;
};
Place PlaceOf(Display* x, Window w) {
  XWindowAttributes a{};
  Place p;
  if (!w || !XGetWindowAttributes(x, w, &a)) return p;
  Window child;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &p.left, &p.top, &child);
  p.width = a.width;
  p.height = a.height;
  p.viewable = a.map_state == IsViewable;
  return p;
}

void Test(Display* x, const vt::test::TempDir& dir) {
  // The program, its helper and its language files in a folder of their own.
  vt::test::InstallForDesktopUser(dir, VT_PROGRAM, VT_WEB_HELPER, VT_LANGUAGES,
                                  "[Settings]\r\nCheckNewVer=0\r\nGetNews=0\r\n");

  vt::test::HttpTestServer server(80);
  const std::string page = "/orvane_feedback/index.php?to=";
  server.RouteBy([&](const vt::test::RecordedRequest& r) -> std::optional<vt::test::TestReply> {
    if (r.target.rfind(page + "fetch-unread-message", 0) == 0)
      return vt::test::TestReply::Text("[]");
    return std::nullopt;
  });
  vt::test::TestReply html = vt::test::TestReply::Text(kPage);
  html.headers.push_back("Content-Type: text/html; charset=utf-8");
  server.Route(page + "home", html);

  vt::test::UsePrivateFolders(dir);
  setenv("VT_DEBUG_OUTPUT", "1", 1);
  setenv("PKEXEC_UID", std::to_string(kNobody).c_str(), 1);
  const std::string log = dir.Path("program.log");
  const std::string program = dir.Path("program/velltarvik");
  pid_t pid = fork();
  if (pid == 0) {
    FILE* out = std::freopen(log.c_str(), "w", stderr);
    (void)out;
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Window main = 0;
  CHECK(WaitUntil([&] { return PlaceOf(x, main = FindWindow(x, "Vell Tarvik")).viewable; }, 20000));
  const Place m = PlaceOf(x, main);
  // The links at the bottom right (inside the 8-pixel shadow) are drawn, so laid out, before
  // one is clicked.
  CHECK(vt::test::ShowsDark(x, m.left + m.width - 8 - 180, m.top + m.height - 8 - 26, 172, 20, 60));
  // The Support link, third of the bottom links, in the window's bottom right corner.
  const int support_x = m.left + 706, support_y = m.top + 505;
  ClickAt(x, support_x, support_y);
  Window centre = 0;
  CHECK(WaitUntil(
      [&] {
        centre = FindWindow(x, "Support Center");
        return centre && PlaceOf(x, centre).viewable;
      },
      20000));
  // The page arrives from the server and shows in the client area.
  const bool loaded = WaitUntil(
      [&] {
        for (const auto& r : server.Requests())
          if (r.target == page + "home") return true;
        return false;
      },
      30000);
  CHECK(loaded);
  const Place c = PlaceOf(x, centre);
  std::fprintf(stderr, "main %d,%d %dx%d; centre %d,%d %dx%d\n", m.left, m.top, m.width, m.height,
               c.left, c.top, c.width, c.height);
  // 680 x 420 under a 30-pixel caption bar, one pixel of border; centred on the main window.
  CHECK(c.width == 682 && c.height == 452);
  CHECK(std::abs((c.left * 2 + c.width) - (m.left * 2 + m.width)) <= 1);
  CHECK(std::abs((c.top * 2 + c.height) - (m.top * 2 + m.height)) <= 1);
  const bool page_shown =
      WaitUntil([&] { return Pixel(x, c.left + 600, c.top + 300) == 0xCCE0F0; }, 30000);
  CHECK(page_shown);
  if (!page_shown) std::fprintf(stderr, "page pixel %06x\n", Pixel(x, c.left + 600, c.top + 300));
  CHECK(Pixel(x, c.left, c.top + 200) == 0xD4D7DD);  // the border
  const uint32_t band = Pixel(x, c.left + 400, c.top + 15);
  CHECK(band != 0xCCE0F0 && band != 0);  // the caption bar, not the page
  // The helper and every process WebKit started for it run as the desktop user.
  const std::vector<pid_t> page_processes = ProcessesOf("velltarvik-web");
  CHECK(!page_processes.empty());
  for (pid_t p : page_processes) {
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string name;
    std::getline(comm, name);
    std::fprintf(stderr, "page process %d %s runs as %ld\n", p, name.c_str(), ProcessUid(p));
    CHECK(ProcessUid(p) == kNobody || ProcessUid(p) == -1);
  }
  if (const char* path = std::getenv("VT_SUPPORT_SCREENSHOT")) vt::test::SaveScreen(x, path);

  // The close button, rightmost in the caption bar (34 pixels wide, 4 in from the edge).
  ClickAt(x, c.left + c.width - 4 - 17, c.top + 15);
  CHECK(WaitUntil([&] { return !PlaceOf(x, centre).viewable; }, 5000));
  // Support again shows it again, with its page.
  ClickAt(x, support_x, support_y);
  CHECK(WaitUntil([&] { return PlaceOf(x, FindWindow(x, "Support Center")).viewable; }, 5000));

  kill(pid, SIGTERM);
  WaitExit(pid, 10000);
  vt::test::KillIfOurs(pid);
  if (vt::test::failures) std::fprintf(stderr, "%s\n", vt::test::ReadFile(log).c_str());
}

}  // namespace

int main() {
  if (::getuid() != 0) {
    std::printf("skipped: the desktop user behind PKEXEC_UID is taken by root only\n");
    return 0;
  }
  if (!fs::exists(VT_WEB_HELPER)) {
    std::printf("skipped: no browser helper\n");
    return 0;
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  vt::test::TempDir dir;
  if (!vt::test::PrivateNetwork(dir, "feedback.velltarvik.invalid")) return 0;
  XInitThreads();
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  Test(x, dir);
  XCloseDisplay(x);
  return vt::test::ReportChecks();
}
