// The start as a user without root, end to end: a throwaway account runs the real program.
//   1. No task, and pkexec cannot ask (no polkit here): without a display the program says why
//      on the terminal, with one in a window, and exits with status 1 either way.
//   2. The installer's task and a sudoers drop-in as the README writes it: the copy that sudo
//      starts as root is given the display, the language and the disk images only, shows its
//      window, and keeps its runtime folder where root's is, not where the user's environment
//      says.
// The account, the drop-in and the task folder are made by the test and removed again. Needs
// root, useradd, runuser and sudo; skips (exit 0, with the reason) without them, or when the
// machine already has a task folder of the program's. Exits non-zero on the first failed check.
//
// VT_ELEVATION_SCREENSHOT=<file.png> saves the screen while the failure window shows.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kTaskFolder[] = "/etc/velltarvik";

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The account, the sudoers drop-in and the task folder, removed however the test ends.
struct Scaffold {
  std::string user = "vt-e2e-" + std::to_string(::getpid());
  std::string sudoers = "/etc/sudoers.d/vt-e2e-" + std::to_string(::getpid());
  bool user_made = false;
  bool task_made = false;
  ~Scaffold() {
    std::error_code ec;
    fs::remove(sudoers, ec);
    if (task_made) fs::remove_all(kTaskFolder, ec);
    if (user_made) Run("userdel '" + user + "' >/dev/null 2>&1");
  }
};

// The program and its language files in a folder the account may read and run.
std::string InstallProgram(const vt::test::TempDir& dir) {
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(dir.Path("program/Languages"));
  fs::copy_file(VT_PROGRAM, dir.Path("program/velltarvik"));
  ::chmod(dir.Path("program").c_str(), 0755);
  ::chmod(dir.Path("program/Languages").c_str(), 0755);
  ::chmod(dir.Path("program/velltarvik").c_str(), 0755);
  for (const auto& e : fs::directory_iterator(VT_LANGUAGES))
    fs::copy_file(e.path(), dir.Path("program/Languages/" + e.path().filename().string()));
  return dir.Path("program/velltarvik");
}

// Starts `program` as `user` with exactly `env`; its standard error goes to `err`.
pid_t StartAs(const std::string& user, const std::string& program, std::vector<std::string> env,
              const std::string& err) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::freopen(err.c_str(), "w", stderr);
    (void)f;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"runuser", "-u", user.c_str(), "--", program.c_str(), nullptr};
    execve("/usr/sbin/runuser", const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 when it had not ended in time (it is then killed).
int WaitExit(pid_t pid, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int MappedWindows(Display* x) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  int mapped = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, kids[i], &a) && a.map_state == IsViewable) ++mapped;
    }
  }
  if (kids) XFree(kids);
  return mapped;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The root process running `program` that sudo started, or 0.
pid_t RootCopyOf(const std::string& program) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(e.path() / "exe", ec).string() != program) continue;
    std::string environ = Read(e.path().string() + "/environ");
    if (environ.find("SUDO_UID=") != std::string::npos) return std::stoi(name);
  }
  return 0;
}

std::vector<std::string> Variables(pid_t pid) {
  std::vector<std::string> out;
  std::istringstream in(Read("/proc/" + std::to_string(pid) + "/environ"));
  for (std::string v; std::getline(in, v, '\0');) out.push_back(v);
  return out;
}

bool Has(const std::vector<std::string>& vars, const std::string& prefix) {
  for (const std::string& v : vars)
    if (v.starts_with(prefix)) return true;
  return false;
}

void FailsWithoutRoot(const Scaffold& s, const std::string& program, const vt::test::TempDir& dir,
                      Display* x) {
  // No display: the terminal.
  pid_t pid = StartAs(s.user, program, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, dir.Path("err1"));
  CHECK(WaitExit(pid, 30) == 1);
  std::string err = Read(dir.Path("err1"));
  CHECK(err.find("could not get them") != std::string::npos);
  CHECK(err.find("scripts/setup.sh") != std::string::npos);
  CHECK(err.find("VTKSkipUAC.task") != std::string::npos);

  // A display: a window that stays until it is closed.
  std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
  pid = StartAs(s.user, program, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", display}, dir.Path("err2"));
  CHECK(WaitFor([x] { return MappedWindows(x) > 0; }, 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  CHECK(waitpid(pid, nullptr, WNOHANG) == 0);  // still showing the message
  if (const char* shot = std::getenv("VT_ELEVATION_SCREENSHOT")) vt::test::SaveScreen(x, shot);
  XTestFakeMotionEvent(x, -1, DisplayWidth(x, 0) / 2, DisplayHeight(x, 0) / 2, CurrentTime);
  for (KeyCode key : {XKeysymToKeycode(x, XK_Return), XKeysymToKeycode(x, XK_Escape)}) {
    XTestFakeKeyEvent(x, key, True, CurrentTime);
    XTestFakeKeyEvent(x, key, False, CurrentTime);
    XSync(x, False);
    if (WaitFor([x] { return MappedWindows(x) == 0; }, 3)) break;
  }
  CHECK(WaitExit(pid, 10) == 1);
  CHECK(Read(dir.Path("err2")).find("could not get them") != std::string::npos);
}

bool InstallTaskAndRule(Scaffold& s, const std::string& program, const vt::test::TempDir& dir) {
  fs::create_directories(std::string(kTaskFolder) + "/tasks/Orvane");
  s.task_made = true;
  std::ofstream(std::string(kTaskFolder) + "/tasks/Orvane/VTKSkipUAC.task")
      << "[Action1]\nType=Exec\nPath=" << program << "\n";
  // The README's rule; checked before it is put in place, since a broken file stops sudo.
  std::ofstream(dir.Path("rule"))
      << "Defaults!" << program
      << " env_keep = \"DISPLAY XAUTHORITY LANG LANGUAGE LC_ALL LC_MESSAGES VT_DISK_IMAGES\"\n"
      << s.user << " ALL = (root) NOPASSWD: " << program << "\n";
  if (!Run("visudo -cqf '" + dir.Path("rule") + "'")) return false;
  return Run("install -m 0440 '" + dir.Path("rule") + "' '" + s.sudoers + "'");
}

void StartsThroughTheTask(Scaffold& s, const std::string& program, const vt::test::TempDir& dir,
                          Display* x) {
  CHECK(InstallTaskAndRule(s, program, dir));
  std::string image = dir.Path("usb.img");
  CHECK(Run("truncate -s 1M '" + image + "' && chmod 0644 '" + image + "'"));
  std::string elsewhere = dir.Path("elsewhere");
  pid_t pid = StartAs(s.user, program,
                      {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                       std::string("DISPLAY=") + std::getenv("DISPLAY"), "VT_DISK_IMAGES=" + image,
                       "VT_RUNTIME_DIR=" + elsewhere, "VT_UPDATE_SERVER=http://127.0.0.1:9",
                       "GTK_MODULES=vt-e2e-none", "XDG_CONFIG_HOME=" + dir.Path("config")},
                      dir.Path("err3"));
  CHECK(WaitExit(pid, 30) == 0);  // the user's process hands over and ends
  pid_t root_copy = 0;
  CHECK(WaitFor([&] { return (root_copy = RootCopyOf(program)) != 0; }, 20));
  if (!root_copy) return;
  std::vector<std::string> vars = Variables(root_copy);
  CHECK(Has(vars, "DISPLAY="));
  CHECK(Has(vars, "LANG=C.UTF-8"));
  CHECK(Has(vars, "VT_DISK_IMAGES=" + image));
  for (const char* dropped : {"VT_RUNTIME_DIR=", "VT_UPDATE_SERVER=", "GTK_MODULES=",
                              "XDG_CONFIG_HOME=", "LD_PRELOAD="})
    CHECK(!Has(vars, dropped));
  CHECK(WaitFor([x] { return MappedWindows(x) > 0; }, 20));  // the main window, as root
  CHECK(!fs::exists(elsewhere));
  CHECK(!fs::exists(dir.Path("config")));
  kill(root_copy, SIGTERM);
  CHECK(WaitFor([root_copy] { return !fs::exists("/proc/" + std::to_string(root_copy)); }, 10));
}

// Windows come and go while the test counts them: an error about one that is gone must not
// end the test.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main() {
  XSetErrorHandler(IgnoreXError);
  if (::geteuid() != 0) {
    std::puts("skipped: making a throwaway account needs root");
    return 0;
  }
  for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/runuser", "/usr/bin/sudo",
                           "/usr/sbin/visudo"}) {
    if (!fs::exists(tool)) {
      std::printf("skipped: %s is missing\n", tool);
      return 0;
    }
  }
  if (fs::exists(kTaskFolder)) {
    std::printf("skipped: %s exists already and is left alone\n", kTaskFolder);
    return 0;
  }
  Scaffold scaffold;
  if (!Run("useradd --system --no-create-home --shell /usr/sbin/nologin '" + scaffold.user + "'")) {
    std::puts("skipped: the throwaway account cannot be made");
    return 0;
  }
  scaffold.user_made = true;
  vt::test::TempDir dir;
  std::string program = InstallProgram(dir);
  vt::test::Xvfb xvfb;
  if (!xvfb.Start()) {
    std::puts("Xvfb cannot be started");
    return 1;
  }
  Display* x = XOpenDisplay(nullptr);
  if (!x) return 1;
  FailsWithoutRoot(scaffold, program, dir, x);
  StartsThroughTheTask(scaffold, program, dir, x);
  XCloseDisplay(x);
  const int failures = vt::test::failures;
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
