// The support centre end to end with the real browser helper on a private Xvfb: the helper
// runs as another user than root (nobody, with a home of its own), loads the feedback page of a
// loopback server, and a real click on the page's "add file" link makes the centre upload the
// file the stand-in file dialog gives; the page's uploadCallback receives the server's reply
// and reports it back to the server.
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "platform/web/helper_web_view.h"
#include "services/server_addresses.h"
#include "services/support_centre.h"
#include "support/checks.h"
#include "support/http_test_server.h"
#include "support/program_process.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vt::test::ProcessUid;
using vt::test::TestReply;

// The same number serves as user and group id: the helper's home and run folders are given to it,
// and the checks at the end compare the owner of each helper process with it.
constexpr uid_t kNobody = 65534;

// The links sit at fixed places because the test clicks by coordinates. The file link covers x 0
// to 300 and y 160 to 220, so the point (100, 190) lies inside it, and its background #cde is the
// 0xCCDDEE that the test waits for.
constexpr char kPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Feedback</title>
<style>
  body { margin: 0; font: 16px sans-serif; background: #fff; }
  a { position: absolute; left: 0; width: 300px; height: 60px; display: block;
      background: #cde; }
  #shot { top: 0; } #image { top: 80px; } #file { top: 160px; }
  #state { position: absolute; top: 260px; left: 0; }
</style>
<script>
  function uploadBegain(name, ext) {
    document.getElementById("state").textContent = "uploading " + name + " (" + ext + ")";
  }
  function uploadCallback(name, reply) {
    document.getElementById("state").textContent = "uploaded " + name + ": " + reply;
    fetch("/got?name=" + encodeURIComponent(name) + "&reply=" + encodeURIComponent(reply));
  }
</script></head>
<body>
  <a id="shot" href="javascript:screenshot;">Screenshot</a>
  <a id="image" href="javascript:add-image;">Add image</a>
  <a id="file" href="javascript:add-file;">Add file</a>
  <div id="state">ready</div>
</body></html>)html";

class Desk : public vt::services::ISupportDesk {
 public:
  void ShowWindow() override {}
  void HideWindow() override {}
  void Pause(int) override {}
  int MessageDlg(const vt::base::String&, const vt::base::String&, int, int) override {
    return 1;
  }
  // The program's file dialog stand-in: the helper's chooser is not scripted; the test's
  // choice is opened here, as the helper would open it.
  std::optional<vt::services::ChosenFile> ChooseFile(const vt::base::String& filter) override {
    // Each call is recorded, so comparing the list with a single archive filter later also proves
    // that one click opened the dialog exactly once.
    filters.push_back(filter);
    if (!chosen) return std::nullopt;
    // The descriptor is opened read-only and wrapped at once, so its ownership travels with the
    // chosen file. O_CLOEXEC keeps it out of programs started meanwhile. A failed open looks like
    // a cancelled dialog to the caller.
    int fd = ::open(vt::base::ToUtf8(*chosen).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return vt::services::ChosenFile{*chosen, std::make_shared<vt::base::Fd>(fd)};
  }
  std::optional<std::string> PickScreenRegion() override { return std::nullopt; }
  void HandToUser(const std::string&) override {}

  std::vector<vt::base::String> filters;
  std::optional<vt::base::String> chosen;
};

// Pumps the main dispatcher while waiting, since work queued for this thread runs only when
// ProcessMessages is called; a plain sleep would hold it up. The condition is tested before the
// deadline, so one that already holds succeeds without waiting, and the timeout can be overrun by
// one round of the loop.
bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    vt::base::Dispatcher::Main().WaitForWork(20);
    vt::base::Dispatcher::Main().ProcessMessages();
  }
  return true;
}

// Every process whose parent is `pid`, and theirs.
std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only the folders whose names are all digits stand for processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The second field of the stat line is the program name in parentheses, which may itself hold
    // spaces and parentheses, so the fields are read from after the last one. For "12 (a) b) S 7"
    // the rest is "S 7", which gives state S and parent 7.
    size_t close = line.rfind(')');
    // A process that ended after the folder was listed gives an empty line and is passed over.
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) {
      pid_t child = std::stoi(name);
      out.push_back(child);
      // Each child causes another scan of /proc. The recursion ends at processes without children.
      for (pid_t d : Descendants(child)) out.push_back(d);
    }
  }
  return out;
}

bool HasRequest(const vt::test::HttpTestServer& server, const std::string& prefix) {
  for (const auto& r : server.Requests())
    if (r.target.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

int main() {
  const char* helper = std::getenv("VT_WEB_HELPER");
  if (!helper) {
    std::fprintf(stderr, "VT_WEB_HELPER names the helper program\n");
    return 1;
  }
  // Starting the helper as another user needs root, so any other user ends here with exit code 0,
  // which does not count as a failure.
  if (::getuid() != 0) {
    std::fprintf(stderr, "skipped: the helper is started as another user by root only\n");
    return 0;
  }
  vt::test::Xvfb xvfb;
  // XOpenDisplay(nullptr) takes the display from the environment, so the X server has to be
  // running before it is called.
  if (!xvfb.Start("800x600x24")) return 1;
  Display* x = XOpenDisplay(nullptr);
  if (!x) return 1;

  vt::test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  fs::create_directories(dir.Path() / "home");
  fs::create_directories(dir.Path() / "run");
  // Root makes these two folders, so they must be handed to the helper's user before the helper
  // starts; otherwise it could not write to them.
  for (const char* sub : {"home", "run"}) {
    std::string p = (dir.Path() / sub).string();
    CHECK(::chown(p.c_str(), kNobody, kNobody) == 0);
    ::chmod(p.c_str(), 0700);
  }
  dir.Write("report.zip", "PK\x05\x06 the report");

  vt::test::HttpTestServer server;
  ::setenv(vt::services::kFeedbackServerVariable, server.Base().c_str(), 1);
  const std::string page = "/orvane_feedback/index.php?to=";
  // The empty list means no unread messages, which makes the centre open the "home" page routed
  // below. The guid must match the one given to CreateSupportForm, braces included.
  server.Route(page + "fetch-unread-message&guid={E2E}", TestReply::Text("[]"));
  TestReply html = TestReply::Text(kPage);
  html.headers.push_back("Content-Type: text/html; charset=utf-8");
  server.Route(page + "home", html);
  server.Route(page + "upload-file", TestReply::Text("{\"url\":\"http://x/report.zip\"}"));

  vt::shell::DesktopUser user{kNobody, kNobody, {kNobody}, "nobody",
                              (dir.Path() / "home").string(), (dir.Path() / "run").string(), ""};
  // RunUntil pumps the main dispatcher from this thread, so the binding comes before the view and
  // the form that rely on it.
  vt::base::Dispatcher::Main().BindToCurrentThread();
  vt::web::HelperWebView view;
  CHECK(view.Start(helper, user));
  Desk desk;
  desk.chosen = dir.UPath("report.zip");
  auto form = vt::services::TFrmVellSupport::CreateSupportForm(view, desk, u"{E2E}", 13,
                                                               u"2.2.6131", false, {});
  form->WaitForPoll();
  int loads = 0;
  // The handler already in place is kept and called from the counting one, so the centre still
  // learns of finished loads. The replacement has to come after the form is created and before the
  // first page is shown.
  auto complete = view.OnNavigateComplete;
  view.OnNavigateComplete = [&](const vt::base::String& url) {
    ++loads;
    complete(url);
  };
  // With its corner at the screen's origin, positions in the page equal positions on the screen,
  // which the pixel test and the click depend on.
  view.Place(0, 0, 0, 680, 420);
  form->ShowSupportCenter();
  CHECK(RunUntil([&] { return loads > 0; }, 60000));
  CHECK(view.HelperPid() > 0);

  // Once the page is drawn (the link's light blue shows), a real click on the "add file" link.
  CHECK(RunUntil([&] { return vt::test::ScreenPixel(x, 100, 190) == 0xCCDDEE; }, 30000));
  // The pointer must be over the link before the button goes down. Xlib buffers these requests and
  // the wait below makes no call on this connection, so without XFlush the click might never reach
  // the server.
  XTestFakeMotionEvent(x, 0, 100, 190, 0);
  XTestFakeButtonEvent(x, 1, True, 0);
  XTestFakeButtonEvent(x, 1, False, 0);
  XFlush(x);
  CHECK(RunUntil([&] { return HasRequest(server, "/got?"); }, 20000));
  CHECK(desk.filters == std::vector<vt::base::String>{vt::services::kArchiveFilter});
  bool reported = false;
  for (const auto& r : server.Requests()) {
    if (r.target.rfind("/got?", 0) != 0) continue;
    // The reply arrives escaped twice: the centre turns { into %7B, then the page's
    // encodeURIComponent turns that % into %25, giving %257B. The name holds nothing to escape. If
    // the page reported more than once, the last report decides.
    reported = r.target.find("name=report.zip") != std::string::npos &&
               r.target.find("%257B%2522url%2522%253A%2522http%253A%252F%252Fx%252Freport.zip"
                             "%2522%257D") != std::string::npos;
    if (!reported) std::fprintf(stderr, "page reported %s\n", r.target.c_str());
  }
  CHECK(reported);
  CHECK(HasRequest(server, page + "upload-file"));

  // The helper and every process WebKit started for it run as the desktop user.
  pid_t pid = view.HelperPid();
  CHECK(ProcessUid(pid) == kNobody);
  std::vector<pid_t> children = Descendants(pid);
  std::fprintf(stderr, "helper %d runs as %ld with %zu processes below it\n", pid,
               ProcessUid(pid), children.size());
  // A child may end between the listing and this check, so -1 is accepted as well as kNobody.
  for (pid_t child : children) CHECK(ProcessUid(child) == kNobody || ProcessUid(child) == -1);
  if (const char* shot = std::getenv("VT_E2E_SCREENSHOT")) {
    // The condition never holds, so this simply pumps messages for the full half second; its false
    // result is expected and dropped.
    RunUntil([] { return false; }, 500);  // the page repaints its state
    vt::test::SaveScreen(x, shot);
  }

  // The form was given references to the view and the desk, so it goes while both still exist. The
  // X connection is likewise closed before xvfb leaves scope.
  form.reset();
  XCloseDisplay(x);
  return vt::test::ReportChecks();
}
