// The news window end to end: the real program binary with its browser helper beside it, on a
// private Xvfb without a window manager, against a loopback update server that offers a news
// item. The Newsletter window slides in at the bottom right of the screen with the news page
// inside it, below its caption; the browser helper shows no window of its own. Skips (exit 0,
// with the reason) when not run as root. The helper's data and cache folders are the desktop
// user's alone.
//
// A root program started for a desktop user takes no server address from the environment, so
// the test runs in network and mount namespaces of its own where the update server's own name
// resolves to the loopback interface (tests/support/private_desktop.h).
//
// VT_NEWS_SCREENSHOT=<file.png> saves the screen with the news shown.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "support/checks.h"
#include "support/http_test_server.h"
#include "support/private_desktop.h"
#include "support/program_process.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vt::test::kNobody;
using vt::test::TopWindow;

namespace {

// The news page: a light blue page with a dark heading, so that it shows in the window.
constexpr char kPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>News</title>
<style>body { background: #cce0f0; font: 20px sans-serif; } h1 { margin: 30px; color: #123; }
</style></head><body><h1>Vell Tarvik news</h1></body></html>)html";

// A news item not shown before: each pass offers one of its own.
std::string NewsInfo(int msg_id) {
  return "[Msg]\r\nMsgID=" + std::to_string(msg_id) +
         "\r\nUrl=http://update.velltarvik.invalid/news/page.html\r\n";
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool Contains(const std::vector<pid_t>& pids, long pid) {
  for (pid_t p : pids)
    if (p == pid) return true;
  return false;
}

void PrintWindows(Display* x) {
  for (const TopWindow& w : vt::test::TopWindows(x))
    if (w.viewable)
      std::fprintf(stderr, "window '%s' pid %ld at %d,%d %dx%d\n", w.title.c_str(), w.pid, w.left,
                   w.top, w.width, w.height);
}

// The browser helper's folder holds what only the desktop user may read: folders 0700 and
// files 0600, all of them the user's.
void CheckPrivate(const std::string& folder) {
  CHECK(fs::is_directory(folder));
  std::vector<fs::path> paths{folder};
  for (const auto& e : fs::recursive_directory_iterator(folder)) paths.push_back(e.path());
  for (const fs::path& path : paths) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    const mode_t mode = st.st_mode & 07777;
    const bool right = S_ISDIR(st.st_mode) ? mode == 0700 : mode == 0600;
    if (st.st_uid != kNobody || !right)
      std::fprintf(stderr, "not private: %s (uid %u, mode %o)\n", path.c_str(),
                   static_cast<unsigned>(st.st_uid), static_cast<unsigned>(mode));
    CHECK(st.st_uid == kNobody && right);
  }
}

// Installs the program with its helper and language files in `dir`/program.
void Install(const vt::test::TempDir& dir) {
  vt::test::InstallForDesktopUser(dir, VT_PROGRAM, VT_WEB_HELPER, VT_LANGUAGES,
                                  "[Settings]\r\nCheckNewVer=0\r\nGetNews=1\r\n");

  vt::test::UsePrivateFolders(dir);
  // The desktop user's home, with what an earlier helper left in its data folder: a folder and
  // a file that others could read.
  fs::create_directories(dir.Path("home/.local/share/velltarvik-web/old"));
  dir.Write("home/.local/share/velltarvik-web/old/cookies", "x");
  ::chmod(dir.Path("home/.local/share/velltarvik-web").c_str(), 0755);
  ::chmod(dir.Path("home/.local/share/velltarvik-web/old/cookies").c_str(), 0644);
  for (const auto& e : fs::recursive_directory_iterator(dir.Path("home")))
    (void)!::lchown(e.path().c_str(), kNobody, kNobody);
}

void Test(Display* x, const vt::test::TempDir& dir, vt::test::HttpTestServer& server, int msg_id) {
  vt::test::TestReply page = vt::test::TestReply::Text(kPage);
  page.headers.push_back("Content-Type: text/html; charset=utf-8");
  server.Route("/news/page.html", page);
  server.Route("/news/vtkinfo.htm", vt::test::TestReply::Text(NewsInfo(msg_id)));

  auto page_requests = [&] {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.target == "/news/page.html";
    return n;
  };
  const size_t asked_before = page_requests();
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

  CHECK(WaitUntil([&] { return page_requests() > asked_before; }, 30000));
  // The Newsletter window rests with its bottom on the screen's once it has slid in.
  const int screen_bottom = DisplayHeight(x, 0);
  TopWindow news;
  const bool rests = WaitUntil(
      [&] {
        for (const TopWindow& w : vt::test::TopWindows(x)) {
          if (!w.viewable || w.title != "Newsletter") continue;
          news = w;
          return w.top + w.height == screen_bottom;
        }
        return false;
      },
      30000);
  CHECK(rests);
  std::fprintf(stderr, "news window '%s' at %d,%d %dx%d\n", news.title.c_str(), news.left, news.top,
               news.width, news.height);
  // The page fills the window below its 25-pixel caption, inside its one-pixel border.
  const int page_x = news.left + news.width / 2, page_y = news.top + 25 + (news.height - 26) / 2;
  const bool page_shown =
      WaitUntil([&] { return vt::test::ScreenPixel(x, page_x, page_y) == 0xCCE0F0; }, 30000);
  CHECK(page_shown);
  CHECK(vt::test::ScreenPixel(x, news.left + news.width / 2, news.top + 12) != 0xCCE0F0);
  CHECK(vt::test::ScreenPixel(x, news.left + 4, news.top + news.height - 4) == 0xCCE0F0);
  // No window of the browser helper's own: nothing titled as the support centre's window and
  // nothing its processes show.
  const std::vector<pid_t> helpers = vt::test::ProcessesOf("velltarvik-web");
  CHECK(!helpers.empty());
  for (const TopWindow& w : vt::test::TopWindows(x)) {
    if (!w.viewable) continue;
    CHECK(w.title != "Support Center");
    CHECK(!Contains(helpers, w.pid));
  }
  CheckPrivate(dir.Path("home/.local/share/velltarvik-web"));
  CheckPrivate(dir.Path("home/.cache/velltarvik-web"));
  if (const char* path = std::getenv("VT_NEWS_SCREENSHOT"))
    vt::test::SaveScreen(x, (path + std::to_string(msg_id) + ".png").c_str());
  if (vt::test::failures) PrintWindows(x);

  kill(pid, SIGTERM);
  vt::test::WaitExit(pid, 10000);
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
  if (!vt::test::PrivateNetwork(dir, "update.velltarvik.invalid feedback.velltarvik.invalid"))
    return 0;
  XInitThreads();
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  Install(dir);
  vt::test::HttpTestServer server(80);
  std::fprintf(stderr, "without a window manager\n");
  Test(x, dir, server, 7);
  vt::test::Openbox openbox;
  if (!openbox.Start(x)) {
    std::fprintf(stderr, "openbox did not start\n");
    return 1;
  }
  std::fprintf(stderr, "with openbox\n");
  Test(x, dir, server, 8);
  XCloseDisplay(x);
  return vt::test::ReportChecks();
}
