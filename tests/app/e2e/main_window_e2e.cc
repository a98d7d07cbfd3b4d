// The program end to end on the GTK backend under a private Xvfb: the real program binary, in a
// folder of its own, with a registered disk image that holds an NTFS and a FAT partition. The
// program shows its window, indexes both volumes and finds exactly the files the keyword given
// on its command line names; a second start brings the first forward and exits; the close
// button saves config.ini and ends the process. The context menu of a row and the menu button's
// menu show on top of the window. Exits non-zero on the first failed check.
//
// VT_MAIN_SCREENSHOT=<file.png> saves the screen after the search, VT_MAIN_MENU_SCREENSHOT
// with a row's context menu open.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "support/checks.h"
#include "support/program_process.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "support/save_screen.h"
#include "support/x_input.h"
#include "support/xvfb.h"

using Clock = std::chrono::steady_clock;
using vt::test::DarkPixels;
using vt::test::InstallProgram;
using vt::test::ReadFile;
using vt::test::StartProgram;
using vt::test::WaitExit;

namespace {

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// A 40 MiB disk: an NTFS partition at 1 MiB and a FAT16 partition after it, each 16 MiB.
bool MakeDisk(const vt::test::TempDir& dir) {
  std::string ntfs = dir.Path("ntfs.img"), fat = dir.Path("fat.img"), disk = dir.Path("disk.img");
  dir.Write("ntfs.script",
            "mkdir\t/Reports\n"
            "file\t/Reports/alpha_report.txt\t1200\n"
            "file\t/Reports/summary.doc\t300\n"
            "mkdir\t/Reports/old_report\n"
            "file\t/readme.txt\t10\n");
  dir.Write("hello.txt", "hello\n");
  return Run("truncate -s 16M '" + ntfs + "' && mkntfs -F -Q -q -s 512 '" + ntfs +
             "' >/dev/null 2>&1 && '" VT_NTFS_FIXTURE "' '" + ntfs + "' < '" +
             dir.Path("ntfs.script") + "'") &&
         Run("truncate -s 16M '" + fat + "' && mkfs.fat -F 16 -n DATAFAT '" + fat +
             "' >/dev/null && mmd -i '" + fat + "' ::/Docs && mcopy -i '" + fat + "' '" +
             dir.Path("hello.txt") + "' ::/Docs/beta_report.txt && mcopy -i '" + fat + "' '" +
             dir.Path("hello.txt") + "' ::/photo.jpg") &&
         Run("truncate -s 40M '" + disk +
             "' && printf 'start=2048, size=32768, type=7\\nstart=34816, size=32768, type=6\\n'"
             " | sfdisk -q --no-reread --no-tell-kernel '" +
             disk + "' && dd if='" + ntfs + "' of='" + disk +
             "' bs=512 seek=2048 conv=notrunc status=none && dd if='" + fat + "' of='" + disk +
             "' bs=512 seek=34816 conv=notrunc status=none");
}

bool WaitFor(const std::string& log, const std::string& text, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (ReadFile(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The rows the finished search wrote to the debug output, as "path<TAB>name".
std::set<std::string> FoundRows(const std::string& log) {
  std::set<std::string> rows;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  found: ", 0) == 0) rows.insert(line.substr(9));
  return rows;
}

void Click(Display* x, int px, int py, int button = 1) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XTestFakeButtonEvent(x, button, True, CurrentTime);
  XFlush(x);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(x, button, False, CurrentTime);
  XFlush(x);
}

// The topmost window on the screen at (px, py), where nothing manages windows.
vt::test::WindowGeometry TopWindowAt(Display* x, int px, int py) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  vt::test::WindowGeometry g;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &kids, &n)) return g;
  for (unsigned i = n; i-- > 0 && !g.found;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, kids[i], &a) && a.map_state == IsViewable && px >= a.x &&
        px < a.x + a.width && py >= a.y && py < a.y + a.height)
      g = vt::test::WindowGeometry{true, a.x, a.y, a.width, a.height, kids[i]};
  }
  if (kids) XFree(kids);
  return g;
}

bool Darker(uint32_t px, uint32_t than) {
  return px != than && (px & 0xFF) <= (than & 0xFF) && (px >> 8 & 0xFF) <= (than >> 8 & 0xFF) &&
         (px >> 16) <= (than >> 16);
}

// The band that a menu's soft shadow takes around its box (the skin's 8 pixels), across the
// middle of the menu window's left and right sides, against the window beneath just outside
// it. Without a compositor the shadow is cut away: the window beneath shows there in its own
// colour, neither black nor stale pixels. With one the shadow darkens it next to the box.
bool MarginShowsBeneath(Display* x, const vt::test::WindowGeometry& menu, bool composited) {
  constexpr int kShadow = 8;
  struct Side {
    int x, dx;  // the outermost column of the band, and the step towards the box
  };
  const int y = menu.y + menu.height / 2;
  for (Side s : {Side{menu.x, 1}, Side{menu.x + menu.width - 1, -1}}) {
    const uint32_t beneath = vt::test::ScreenPixel(x, s.x - s.dx, y);
    for (int d = 0; d < kShadow; ++d) {
      const uint32_t seen = vt::test::ScreenPixel(x, s.x + d * s.dx, y);
      if (composited ? d == kShadow - 1 && !Darker(seen, beneath) : seen != beneath) return false;
    }
  }
  return true;
}

// How many pixels of the screen rectangle are dark, as text is.
// A menu opened over the window shows its item texts on screen where the window's list has
// none: it stands above the window. A click on the list's empty part closes it again. With
// `margins`, the menu's shadow band is checked too (over the list's empty part).
void CheckMenuOnTop(Display* x, int px, int py, int button, const int area[4],
                    const char* screenshot, bool margins = false) {
  const int before = DarkPixels(x, area[0], area[1], area[2], area[3]);
  Click(x, px, py, button);
  const int shown = vt::test::WaitForDarkPixels(x, area[0], area[1], area[2], area[3],
                                                [](int n) { return n > 200; });
  CHECK(before >= 0 && before < 20);
  CHECK(shown > 200);
  if (shown <= 200)
    std::fprintf(stderr, "menu texts: %d dark pixels (before: %d)\n", shown, before);
  if (margins) {
    const vt::test::WindowGeometry menu = TopWindowAt(x, area[0], area[1]);
    const bool composited = std::getenv("VT_E2E_COMPOSITOR") != nullptr;
    CHECK(menu.found && menu.width > 16 && menu.height > 16);
    // Where nothing composites, the X server draws windows with an alpha channel itself, and
    // around a shaped one it may leave black over another of them: none of ours has one then.
    XWindowAttributes a{};
    const bool attributes = menu.found && XGetWindowAttributes(x, menu.window, &a);
    CHECK(attributes && (a.depth == 32) == composited);
    const bool ok =
        menu.found && vt::test::WaitUntil([&] { return MarginShowsBeneath(x, menu, composited); });
    CHECK(ok);
    if (!ok)
      std::fprintf(stderr, "menu %dx%d+%d+%d: its shadow band shows %06x beside %06x\n", menu.width,
                   menu.height, menu.x, menu.y,
                   vt::test::ScreenPixel(x, menu.x, menu.y + menu.height / 2),
                   vt::test::ScreenPixel(x, menu.x - 1, menu.y + menu.height / 2));
  }
  if (screenshot) vt::test::SaveScreen(x, screenshot);
  const int left = (1024 - 821) / 2, top = (700 - 526) / 2;
  Click(x, left + 600, top + 470, 1);
  CHECK(vt::test::WaitForDarkPixels(x, area[0], area[1], area[2], area[3],
                                    [](int n) { return n >= 0 && n < 20; }) < 20);
}

// How many pixels of the screen row y, from x = left up to right, are not `face` (0xRRGGBB).
int OffFacePixels(Display* x, int left, int right, int y, uint32_t face) {
  int off = 0;
  for (int i = left; i < right; ++i) off += vt::test::ScreenPixel(x, i, y) != face;
  return off;
}

// The Search button and the keyword box's search icon show their skin's plain blue on the X
// screen, pixel for pixel, as the window pushed it (a window redrawn late is waited for).
void CheckButtonFaces(Display* x, int left, int top) {
  struct Span {
    int from, to, y;  // window coordinates, `to` exclusive
  };
  for (Span s : {Span{18, 42, 52}, Span{708, 802, 52}, Span{708, 802, 75}}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int off = OffFacePixels(x, left + s.from, left + s.to, top + s.y, 0x2F6FEB);
    while (off != 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      off = OffFacePixels(x, left + s.from, left + s.to, top + s.y, 0x2F6FEB);
    }
    CHECK(off == 0);
    if (off != 0)
      std::fprintf(stderr, "row %d from %d: %d pixels off the face\n", s.y, s.from, off);
  }
}

void Test(Display* x, const vt::test::TempDir& dir) {
  CHECK(MakeDisk(dir));
  std::string program = InstallProgram(dir, VT_PROGRAM, VT_LANGUAGES);
  vt::test::UsePrivateFolders(dir);
  setenv("VT_DISK_IMAGES", dir.Path("disk.img").c_str(), 1);
  setenv("VT_DEBUG_OUTPUT", "1", 1);

  std::string log = dir.Path("first.log");
  pid_t first = StartProgram(program, {"report"}, log);
  CHECK(WaitFor(log, "search finished:", 20000));
  // Both volumes are named by the image and their partition; folders show their own path.
  const std::set<std::string> expected = {
      "disk.img#1:/Reports\tReports",
      "disk.img#1:/Reports/\talpha_report.txt",
      "disk.img#1:/Reports/old_report\told_report",
      "disk.img#2:/Docs/\tbeta_report.txt",
  };
  std::set<std::string> found = FoundRows(log);
  CHECK(found == expected);
  if (found != expected) std::fprintf(stderr, "%s\n", ReadFile(log).c_str());
  CHECK(ReadFile(log).find("search finished: 4 found") != std::string::npos);
  // The window stands centred on the 1024 x 700 screen, 821 x 526 with an 8-pixel shadow.
  const int left = (1024 - 821) / 2, top = (700 - 526) / 2;
  CheckButtonFaces(x, left, top);
  Click(x, left + 16 + 60, top + 86 + 12);  // the Name title: Z to A
  if (const char* path = std::getenv("VT_MAIN_SCREENSHOT")) vt::test::SaveScreen(x, path);
  // A right click low in the list's empty part opens the file menu hanging over the window's
  // bottom edge; around its box the list shows, or the shadow darkens it with a compositor.
  const int low_menu[4] = {left + 310, top + 276, 140, 150};
  CheckMenuOnTop(x, left + 300, top + 263, 3, low_menu, nullptr, true);
  // A right click on the last of the four rows opens the file menu at the pointer, over the
  // list's empty part; the menu button (the caption's fourth from the right) opens the main
  // menu under it, over the empty part of the list's right columns.
  const int row_menu[4] = {left + 110, top + 200, 140, 200};
  CheckMenuOnTop(x, left + 100, top + 187, 3, row_menu, std::getenv("VT_MAIN_MENU_SCREENSHOT"));
  const int main_menu[4] = {left + 705, top + 205, 95, 80};
  CheckMenuOnTop(x, left + 704, top + 23, 1, main_menu, nullptr);

  // A second start finds the first window, brings it forward and ends at once.
  pid_t second = StartProgram(program, {"beta"}, dir.Path("second.log"));
  CHECK(WaitExit(second, 10000) == 0);
  CHECK(WaitExit(first, 300) == -1);

  // The close button is the caption's rightmost (30 x 24, 4 pixels in).
  Click(x, left + 821 - 8 - 4 - 15, top + 8 + 3 + 12);
  CHECK(WaitExit(first, 10000) == 0);
  std::string config = ReadFile(dir.Path("home/.config/velltarvik/config.ini"));
  CHECK(config.find("[DirList]") != std::string::npos);
  CHECK(config.find("Language=") != std::string::npos);
  vt::test::KillIfOurs(first);
}

}  // namespace

int main() {
  XInitThreads();
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  {
    vt::test::TempDir dir;
    Test(x, dir);
  }
  XCloseDisplay(x);
  return vt::test::ReportChecks();
}
