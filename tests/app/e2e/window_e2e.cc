// The main window as a user meets it, end to end: the real program on the GTK backend under a
// private Xvfb, first without a window manager, then under openbox. Maximise, restore, a double
// click on the caption and a drag of the corner lay the window out again (the status line and
// the links stay at its bottom, Search at its right); a drag stops at the minimum size; a
// maximised window shows neither shadow nor rounded corners; minimising hides the window and
// a second start brings it back, still taking clicks; the native title, class and icon are
// the program's. Exits non-zero on the first failed check.
//
// VT_WINDOW_SCREENSHOTS=<folder> saves the screen after Maximise, Restore and the drag to the
// minimum size (maximised.png, restored.png, minimum.png, each with -openbox when one runs).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include "support/checks.h"
#include "support/program_process.h"
#include "support/save_screen.h"
#include "support/x_input.h"
#include "support/xvfb.h"

using Clock = std::chrono::steady_clock;
using vt::test::DarkPixels;
using vt::test::InstallProgram;
using vt::test::ScreenPixel;
using vt::test::Sleep;
using vt::test::StartProgram;
using vt::test::WaitExit;

namespace {

constexpr int kScreenW = 1024, kScreenH = 700;
constexpr int kWidth = 821, kHeight = 526, kShadow = 8;
constexpr uint32_t kBorder = 0xD4D7DD;  // the frame's 1-pixel border
constexpr uint32_t kRoot = 0x000000;    // Xvfb's black root

struct Box {
  int x, y, w, h;
  int margin = kShadow;  // the shadow around the body; none when maximised
  bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::optional<std::string> ClassOf(Display* x, Window w, bool instance) {
  XClassHint hint{};
  if (!XGetClassHint(x, w, &hint)) return std::nullopt;
  std::string text = instance ? hint.res_name : hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return text;
}

// The program's main window: its client window (a window manager frames it), found by class.
Window FindMain(Display* x, Window from) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x, from, &root, &parent, &kids, &n)) return None;
  Window found = None;
  for (unsigned i = 0; i < n && found == None; ++i) {
    XWindowAttributes a{};
    if (ClassOf(x, kids[i], true) == "velltarvik" && XGetWindowAttributes(x, kids[i], &a) &&
        a.width > 100)
      found = kids[i];
    else
      found = FindMain(x, kids[i]);
  }
  if (kids) XFree(kids);
  return found;
}

Window WaitMain(Display* x, int ms = 15000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (Window w = FindMain(x, DefaultRootWindow(x))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable) return w;
    }
    Sleep(50);
  }
  return None;
}

bool Viewable(Display* x, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

// Where the window stands on the screen.
Box Place(Display* x, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x, w, &a)) return {};
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
  return {rx, ry, a.width, a.height};
}

// Whether the window reaches `want`; what shows there follows later (CheckLaidOut waits for it).
bool WaitPlace(Display* x, Window w, const Box& want, int ms = 3000) {
  vt::test::WaitUntil([&] { return Place(x, w) == want; }, ms, 30);
  const Box now = Place(x, w);
  if (now != want)
    std::fprintf(stderr, "window at %d,%d %dx%d, expected %d,%d %dx%d\n", now.x, now.y, now.w,
                 now.h, want.x, want.y, want.w, want.h);
  return now == want;
}

std::string Utf8Property(Display* x, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1024, False,
                         XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

// The sizes in _NET_WM_ICON (width, height, then width * height ARGB values, repeated).
std::vector<int> IconSizes(Display* x, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<int> sizes;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      !data)
    return sizes;
  const auto* v = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; at + 2 <= count;) {
    const unsigned long width = v[at], height = v[at + 1];
    if (width != height || width == 0 || at + 2 + width * height > count) break;
    sizes.push_back(static_cast<int>(width));
    at += 2 + width * height;
  }
  XFree(data);
  return sizes;
}

void Press(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XFlush(x);
  Sleep(60);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  Sleep(60);
}

void Release(Display* x) {
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  Sleep(60);
}

void Click(Display* x, int px, int py) {
  Press(x, px, py);
  Release(x);
}

void DoubleClick(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XFlush(x);
    Sleep(30);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    Sleep(60);
  }
}

// Moves the held pointer to (px, py) in steps, as a hand does.
void DragTo(Display* x, int from_x, int from_y, int px, int py) {
  for (int i = 1; i <= 10; ++i) {
    XTestFakeMotionEvent(x, -1, from_x + (px - from_x) * i / 10, from_y + (py - from_y) * i / 10,
                         CurrentTime);
    XFlush(x);
    Sleep(40);
  }
}

// How many pixels of the screen rectangle are dark, as text is.
// The accent blue of the Search button.
bool Accent(uint32_t px) {
  const int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
  return b > 200 && r < 90 && g > 80 && g < 150;
}

// What the user sees of a window standing at `b`: the status line's text at the bottom left,
// the links at the bottom right and Search at the top right, all inside the window.
// The window reaches its new place before its new picture does: what shows is waited for.
void CheckLaidOut(Display* x, const Box& b, const char* what) {
  const int left = b.x + b.margin, right = b.x + b.w - b.margin;
  const int bottom = b.y + b.h - b.margin;
  int status = 0, links = 0;
  bool search = false;
  const auto end = Clock::now() + std::chrono::seconds(5);
  do {
    status = DarkPixels(x, left + 4, bottom - 26, 200, 20);
    links = DarkPixels(x, right - 180, bottom - 26, 172, 20);
    search = Accent(ScreenPixel(x, right - 20, b.y + b.margin + 56));
    if (status >= 60 && links >= 60 && search) break;
    Sleep(30);
  } while (Clock::now() < end);
  if (status < 60 || links < 60 || !search)
    std::fprintf(stderr, "%s: status %d, links %d dark pixels, Search %s\n", what, status, links,
                 search ? "shown" : "missing");
  CHECK(status >= 60);
  CHECK(links >= 60);
  CHECK(search);
}

void Screenshot(Display* x, const char* name, bool wm) {
  const char* folder = std::getenv("VT_WINDOW_SCREENSHOTS");
  if (!folder) return;
  std::string path = std::string(folder) + "/" + name + (wm ? "-openbox" : "") + ".png";
  vt::test::SaveScreen(x, path.c_str());
}

void Session(Display* x, const vt::test::TempDir& dir, const std::string& program, bool wm) {
  const std::string tag = wm ? "openbox" : "bare";
  pid_t first = StartProgram(program, {}, dir.Path(tag + ".log"));
  Window w = WaitMain(x);
  CHECK(w != None);
  if (w == None) {
    vt::test::KillIfOurs(first);
    return;
  }
  const Box normal{(kScreenW - kWidth) / 2, (kScreenH - kHeight) / 2, kWidth, kHeight};
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "at start");

  // What a taskbar and the window manager's switcher show.
  CHECK(Utf8Property(x, w, "_NET_WM_NAME") == "Vell Tarvik");
  CHECK(ClassOf(x, w, true) == "velltarvik");
  CHECK(ClassOf(x, w, false) == "VellTarvik");
  const std::vector<int> icons = IconSizes(x, w);
  CHECK(icons.size() >= 6 && icons.front() == 16);

  // The caption buttons, right to left: close, maximise (restore), minimise, each 30 wide.
  auto button = [](const Box& b, int index) {
    return std::pair{b.x + b.w - b.margin - 4 - 15 - 30 * index, b.y + b.margin + 3 + 12};
  };
  // Maximised, the window fills the screen with square corners and no shadow.
  const Box maximised{0, 0, kScreenW, kScreenH, 0};
  auto [mx, my] = button(normal, 1);
  Click(x, mx, my);
  CHECK(WaitPlace(x, w, maximised));
  CheckLaidOut(x, maximised, "maximised");
  for (auto [px, py] :
       {std::pair{0, 0}, {kScreenW - 1, 0}, {0, kScreenH - 1}, {kScreenW - 1, kScreenH - 1}})
    CHECK(ScreenPixel(x, px, py) == kBorder);
  Screenshot(x, "maximised", wm);

  // Restore, then the caption's double click twice.
  auto [rx, ry] = button(maximised, 1);
  Click(x, rx, ry);
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "restored");
  CHECK(ScreenPixel(x, normal.x + kShadow, normal.y + kShadow) != kBorder);  // rounded
  Screenshot(x, "restored", wm);
  DoubleClick(x, normal.x + 300, normal.y + kShadow + 15);
  CHECK(WaitPlace(x, w, maximised));
  CheckLaidOut(x, maximised, "maximised by a double click");
  // The double-click time passes, so that the next two clicks are a double click of their own
  // and not the third and fourth of the last: part of the input, not a wait for the program.
  Sleep(600);
  DoubleClick(x, 300, 12);
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "restored by a double click");

  // The bottom-right corner (the grip reaches 4 pixels into the body, beside the rounding),
  // dragged out, then in far below the minimum.
  const int gx = normal.x + normal.w - 11, gy = normal.y + normal.h - 16;
  Press(x, gx, gy);
  DragTo(x, gx, gy, gx + 100, gy + 60);
  Release(x);
  const Box larger{normal.x, normal.y, normal.w + 100, normal.h + 60};
  CHECK(WaitPlace(x, w, larger));
  CheckLaidOut(x, larger, "dragged larger");
  Press(x, gx + 100, gy + 60);
  DragTo(x, gx + 100, gy + 60, normal.x + 200, normal.y + 150);
  Release(x);
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "dragged to the minimum");
  Screenshot(x, "minimum", wm);

  // Minimised, the window leaves the screen; a second start brings it back where it stood,
  // and it takes clicks again.
  auto [nx, ny] = button(normal, 2);
  Click(x, nx, ny);
  auto end = Clock::now() + std::chrono::seconds(3);
  while (Viewable(x, w) && Clock::now() < end) Sleep(30);
  CHECK(!Viewable(x, w));
  end = Clock::now() + std::chrono::seconds(3);
  while (ScreenPixel(x, normal.x + normal.w / 2, normal.y + normal.h / 2) != kRoot &&
         Clock::now() < end)
    Sleep(30);
  CHECK(ScreenPixel(x, normal.x + normal.w / 2, normal.y + normal.h / 2) == kRoot);
  pid_t second = StartProgram(program, {}, dir.Path(tag + "-second.log"));
  CHECK(WaitExit(second, 10000) == 0);
  CHECK(WaitMain(x, 5000) == w);
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "back from minimised");
  Click(x, mx, my);
  CHECK(WaitPlace(x, w, maximised));
  // The restore button is where the maximised layout puts it once the program has laid out.
  CheckLaidOut(x, maximised, "maximised again");
  Click(x, rx, ry);
  CHECK(WaitPlace(x, w, normal));
  CheckLaidOut(x, normal, "restored again");

  auto [cx, cy] = button(normal, 0);
  Click(x, cx, cy);
  CHECK(WaitExit(first, 10000) == 0);
  vt::test::KillIfOurs(first);
}

}  // namespace

// Windows come and go while the test looks for the program's: an error about one that is gone
// must not end the test.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

int main() {
  XInitThreads();
  XSetErrorHandler(IgnoreXError);
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  {
    vt::test::TempDir dir;
    const std::string program = InstallProgram(dir, VT_PROGRAM, VT_LANGUAGES);
    vt::test::UsePrivateFolders(dir);
    Session(x, dir, program, false);
    vt::test::Openbox openbox;
    CHECK(openbox.Start(x));
    Session(x, dir, program, true);
  }
  XCloseDisplay(x);
  return vt::test::ReportChecks();
}
