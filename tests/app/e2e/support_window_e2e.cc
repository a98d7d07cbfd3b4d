// The support centre end to end: the real program binary with its browser helper beside it, on a
// private Xvfb, against a loopback feedback server. A real click on the main window's Support
// link opens the centre: a window titled "Support Center", its 680 x 420 page under a skinned
// caption bar, centred on the main window; the page's processes run as the desktop user
// (nobody, through PKEXEC_UID, as the program's window side itself); the caption's close button
// hides the window and the next click on Support shows it again. While the page shows, the
// crash reporter's stack of the program's reader of its browser helper holds the frames that
// gdb (where the machine has it) sees there. Skips (exit 0, with the reason) when not run as
// root.
//
// A root program started for a desktop user takes no server address from the environment, so
// the test runs in network and mount namespaces of its own: the feedback server's own name
// resolves to the loopback interface through a private /etc/hosts, and the test's server
// listens there on port 80. Nothing outside the test's namespaces changes.
//
// VT_SUPPORT_SCREENSHOT=<file.png> saves the screen with the centre open.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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
#include <map>
#include <regex>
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

// A function's own name: its last component, without parameters.
std::string ShortName(std::string name) {
  // Template arguments go first: they hold "::" and parentheses of their own.
  std::string plain;
  int angle = 0;
  for (char c : name) {
    if (c == '<') ++angle;
    if (angle == 0) plain += c;
    if (c == '>' && angle > 0) --angle;
  }
  name = plain;
  if (name.ends_with(" const")) name.erase(name.size() - 6);
  const size_t close = name.rfind(')');
  if (close != std::string::npos && close + 1 == name.size()) {
    int depth = 0;
    for (size_t at = close + 1; at-- > 0;) {
      if (name[at] == ')') ++depth;
      if (name[at] == '(' && --depth == 0) {
        name.erase(at);
        break;
      }
    }
  }
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Whether a frame's function is one of the program's own, outside a lambda: the standard
// library's templates that an unoptimised build keeps as frames of their own (a std::function's
// invoker, a thread's runner) and lambdas' call operators are named apart by the report (which
// cuts long names) and by gdb, and are not what is compared.
bool ComparedName(const std::string& full) {
  std::string plain;  // without template arguments
  int angle = 0;
  for (char c : full) {
    if (c == '<') ++angle;
    if (angle == 0) plain += c;
    if (c == '>' && angle > 0) --angle;
  }
  const size_t call = plain.find('(');
  const size_t space = plain.rfind(' ', call);
  if (space != std::string::npos) plain.erase(0, space + 1);  // a template's return type
  return plain.rfind("vt::", 0) == 0 && full.find("lambda") == std::string::npos &&
         plain.find("::operator") == std::string::npos;
}

// The trace's text as far as it is written from its start: the writer copies it into memory
// that is all zero until then, so the first zero byte ends what can be read so far.
std::string WrittenPart(const void* view, size_t size) {
  return std::string(static_cast<const char*>(view),
                     ::strnlen(static_cast<const char*>(view), size));
}

// The section whose title starts with `title` is written to its end: a line follows it that
// closes it (an empty one, or a ">>" line).
bool SectionWritten(const std::string& trace, const std::string& title) {
  const size_t heading = trace.find("\r\n" + title + " ($");
  if (heading == std::string::npos) return false;
  const size_t body = trace.find("\r\n", heading + 2);
  if (body == std::string::npos) return false;
  const size_t empty = trace.find("\r\n\r\n", body), note = trace.find("\r\n>>", body);
  return empty != std::string::npos || note != std::string::npos;
}

// The crash reporter's trace of a process (as the program's own user asks for it): its text,
// read once the section whose title starts with `title` is written whole.
std::string TraceOf(pid_t process, const std::string& title) {
  const char* path = "/dev/shm/qelTraceProcessMap";
  ::unlink(path);
  const int fd = ::open(path, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  constexpr size_t kSize = 4 << 20;
  std::string text;
  if (::ftruncate(fd, kSize) == 0 && ::fchown(fd, kNobody, kNobody) == 0) {
    void* view = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED && ::kill(process, SIGUSR2) == 0) {
      WaitUntil([&] { return SectionWritten(WrittenPart(view, kSize), title); }, 30000);
      text = WrittenPart(view, kSize);
    }
    if (view != MAP_FAILED) ::munmap(view, kSize);
  }
  ::close(fd);
  ::unlink(path);
  return text;
}

// The thread of a trace section whose title starts with `title`, and its functions of the
// program, innermost first.
std::vector<std::string> TracedFunctions(const std::string& trace, const std::string& title,
                                         uint32_t* thread) {
  std::vector<std::string> names;
  std::istringstream in(trace);
  bool inside = false;
  const std::regex heading("^" + title + R"( \(\$([0-9a-f]+)\):)");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch match;
    if (!inside && std::regex_search(line, match, heading)) {
      *thread = uint32_t(std::stoul(match[1], nullptr, 16));
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty() || line.rfind(">>", 0) == 0) break;
    std::istringstream fields(line);
    std::string address, offset, module, unit, number, relative, function;
    fields >> address >> offset >> module >> unit >> number >> relative;
    std::getline(fields, function);
    if (module != "velltarvik") continue;
    const std::string full = function.substr(function.find_first_not_of(' '));
    if (ComparedName(full)) names.push_back(ShortName(full));
  }
  return names;
}

// gdb's frames of one thread that lie in the program, innermost first: a frame's function is
// the outermost of those inlined at its address, as a symbol table names it. A frame lies in
// the program when one of its lines has a source of the program's (an absolute path outside
// the system's libraries, whose own lines name a library file or a relative source).
std::vector<std::string> GdbFunctions(pid_t process, uint32_t thread) {
  const std::string command =
      "DEBUGINFOD_URLS= gdb -nx -batch -iex 'set debuginfod enabled off' -p " +
      std::to_string(process) + " -ex 'thread apply all bt' 2>/dev/null";
  std::vector<std::pair<std::string, bool>> frames;  // name, in the program
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return {};
  const std::regex thread_line(R"(^Thread \d+ \(.*\(LWP (\d+)\))");
  const std::regex frame_line(R"(^#(\d+) +(0x[0-9a-f]+ in )?(.*)$)");
  bool ours = false;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::smatch match;
    if (std::regex_search(line, match, thread_line)) {
      ours = std::stoul(match[1]) == thread;
      continue;
    }
    if (!ours || !std::regex_search(line, match, frame_line)) continue;
    std::string text = match[3];
    const size_t at = text.rfind(" at ");
    const std::string source = at == std::string::npos ? "" : text.substr(at + 4);
    if (at != std::string::npos) text.erase(at);
    const size_t arguments = text.rfind(" (");
    const std::string name = arguments == std::string::npos ? text : text.substr(0, arguments);
    const bool program = !source.empty() && source[0] == '/' && source.rfind("/lib/", 0) != 0 &&
                         source.rfind("/usr/lib/", 0) != 0;
    if (match[2].matched || frames.empty() || match[1] == "0") {
      frames.push_back({name, program});
    } else {
      frames.back().first = name;
      frames.back().second = frames.back().second || program;
    }
  }
  ::pclose(out);
  std::vector<std::string> names;
  for (const auto& [name, program] : frames)
    if (program && !name.empty() && ComparedName(name)) names.push_back(ShortName(name));
  return names;
}

// The program's reader of its browser helper, as the program runs for a desktop user: the
// crash reporter's stack of it holds the frames gdb sees there, no more, no fewer.
void ReaderStackAsGdbSeesIt() {
  if (std::system("command -v gdb >/dev/null 2>&1") != 0) return;  // nothing to compare with
  pid_t window_side = 0;
  for (pid_t p : ProcessesOf("velltarvik"))
    if (ProcessUid(p) == kNobody) window_side = p;
  CHECK(window_side != 0);
  if (!window_side) return;
  const std::string trace = TraceOf(window_side, "browser helper reader");
  uint32_t reader = 0;
  const std::vector<std::string> reported =
      TracedFunctions(trace, "browser helper reader", &reader);
  CHECK(reader != 0);
  if (!reader) return std::fprintf(stderr, "trace:\n%s\n", trace.c_str()), void();
  const std::vector<std::string> seen = GdbFunctions(window_side, reader);
  CHECK(!seen.empty());
  CHECK(reported == seen);
  std::string text;
  for (const std::string& name : reported) text += " " + name;
  text += " / gdb:";
  for (const std::string& name : seen) text += " " + name;
  std::fprintf(stderr, "browser helper reader:%s\n", text.c_str());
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
  ReaderStackAsGdbSeesIt();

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
