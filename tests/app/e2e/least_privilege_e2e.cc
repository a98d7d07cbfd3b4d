// Least privilege end to end, on a private Xvfb, with a throwaway account (made and removed by
// the test) that has a sudoers drop-in for the installed volume helper only and the installer's
// task; the program is a copy in a folder of its own, as a second checkout's would be:
//   1. The account starts the program. A loop-attached NTFS image that the account cannot read
//      is listed and indexed through the helper, and a change on its mounted volume is followed.
//      While the window shows, no process of the program running as root maps GTK, X or the
//      accessibility bridge or has the display in its environment; the display's AT_SPI_BUS
//      naming a unixexec: program and an XAUTHORITY naming root's private file run nothing as
//      root.
//   2. Started as root for the account (as sudo does), the process splits: the window side runs
//      as the account, the root side is the helper, without the display.
// Through both starts a settings manager of the account's choosing offers, under Gtk/Modules, a
// module that marks whoever loads it: the account's window loads it (so the manager is heard),
// and no process running as root does. Afterwards every file and folder the program made in the
// account's settings, state and runtime folders is the account's, files mode 0600 and folders
// 0700.
// Needs root, useradd, runuser, sudo, losetup, ntfs-3g and the helper installed by
// scripts/setup.sh; skips (exit 0, with the reason) without them, or when the machine already
// has a task folder of the program's.
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/temp_dir.h"
#include "platform/shell/elevation.h"
#include "platform/shell/runtime_folder.h"
#include "platform/shell/window_registry.h"
#include "support/checks.h"
#include "support/program_process.h"
#include "support/xvfb.h"

#ifndef VT_MARKER_MODULE
#error "VT_MARKER_MODULE names the marking GTK module"
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vt::test::ReadFile;

namespace {

constexpr char kTaskFolder[] = "/etc/velltarvik";
constexpr char kModuleName[] = "gtk_marker_module.so";
constexpr char kMarkPrefix[] = "loaded-as-";
constexpr const char* kHelper = vt::shell::kInstalledHelperPath;

bool Shell(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// Everything the test makes outside its temporary folder, taken down however it ends.
struct Scaffold {
  std::string user = "vt-e2e-" + std::to_string(::getpid());
  std::string sudoers = "/etc/sudoers.d/vt-e2e-" + std::to_string(::getpid());
  std::string device, mount;
  bool user_made = false, task_made = false;
  uid_t uid = 0;
  gid_t gid = 0;
  ~Scaffold() {
    if (!mount.empty())
      for (int i = 0; i < 50 && !Shell("umount '" + mount + "'"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!device.empty()) Shell("losetup -d " + device);
    std::error_code ec;
    fs::remove(sudoers, ec);
    if (task_made) fs::remove_all(kTaskFolder, ec);
    if (user_made) Shell("userdel '" + user + "'");
  }
};

// The program and the language files, root's, in a folder everyone may enter; the helper is
// the installed one.
std::string Install(const vt::test::TempDir& dir) {
  ::chmod(dir.Path().c_str(), 0755);
  fs::create_directories(dir.Path("program/Languages"));
  fs::copy_file(VT_PROGRAM, dir.Path("program/velltarvik"));
  for (const auto& e : fs::directory_iterator(VT_LANGUAGES))
    fs::copy_file(e.path(), dir.Path("program/Languages/" + e.path().filename().string()));
  Shell("chmod -R a+rX '" + dir.Path("program") + "'");
  return dir.Path("program/velltarvik");
}

bool InstallTaskAndRule(Scaffold& s, const std::string& helper, const vt::test::TempDir& dir) {
  fs::create_directories(std::string(kTaskFolder) + "/tasks/Orvane");
  s.task_made = true;
  std::ofstream(std::string(kTaskFolder) + "/tasks/Orvane/VTKSkipUAC.task")
      << "[Action1]\nType=Exec\nPath=" << helper << "\n";
  // The README's rule: the helper only, no variable kept.
  std::ofstream(dir.Path("rule")) << s.user << " ALL = (root) NOPASSWD: " << helper << "\n";
  return Shell("visudo -cqf '" + dir.Path("rule") + "'") &&
         Shell("install -m 0440 '" + dir.Path("rule") + "' '" + s.sudoers + "'");
}

// An NTFS image only root may read, on a loop device, mounted where the account may look.
bool MountImage(Scaffold& s, const vt::test::TempDir& dir) {
  std::string image = dir.Path("vtpriv.img");
  if (!Shell("truncate -s 16M '" + image + "' && mkntfs -F -Q -q -s 512 '" + image +
             "' && printf 'file\\t/vtpriv_old.txt\\t10\\n' | " VT_NTFS_FIXTURE " '" + image +
             "' && chmod 0600 '" + image + "'"))
    return false;
  s.device = Output("losetup -f --show '" + image + "' 2>/dev/null");
  if (s.device.rfind("/dev/loop", 0) != 0) return false;
  std::string mnt = dir.Path("mnt");
  fs::create_directories(mnt);
  if (!Shell("ntfs-3g -o allow_other " + s.device + " '" + mnt + "'")) return false;
  s.mount = mnt;
  return true;
}

// The rows of finished search number `n` (from 1), "path<TAB>name", once written whole.
bool Rows(const std::string& log_path, int n, std::set<std::string>& rows) {
  return vt::test::SearchRows(ReadFile(log_path), n, rows);
}

int Searches(const std::string& log_path) {
  std::string log = ReadFile(log_path);
  int n = 0;
  for (size_t at = log.find("search finished: "); at != std::string::npos;
       at = log.find("search finished: ", at + 1))
    ++n;
  return n;
}

// Hands the running window a keyword, as a second start of the account would: the window
// registry answers only its own user.
bool SearchAs(const Scaffold& s, const std::string& runtime, const std::string& keyword) {
  pid_t pid = fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(s.gid, s.gid, s.gid) != 0 ||
        ::setresuid(s.uid, s.uid, s.uid) != 0)
      _exit(1);
    vt::shell::SetRuntimeRoot(runtime);
    vt::shell::WindowRequest request;
    request.kind = vt::shell::RequestKind::CopyData;
    for (char c : keyword + '\0') request.bytes += {c, '\0'};
    _exit(vt::shell::SendWindowRequest({u"TFrmRSMain", u"Vell Tarvik"}, request) ? 0 : 1);
  }
  return vt::test::WaitExit(pid, 10000) == 0;
}

// Processes running `exe` (one of the installed files), by pid.
std::vector<pid_t> ProcessesOf(const std::string& exe) {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(e.path() / "exe", ec).string() == exe) out.push_back(std::stoi(name));
  }
  return out;
}

// No process of the installed program running as root maps the desktop's libraries or has the
// display in its environment; answers how many of them run as root.
int CheckRootProcesses(const std::string& folder) {
  int root = 0;
  for (const std::string& exe : {folder + "/velltarvik", std::string(kHelper)}) {
    for (pid_t pid : ProcessesOf(exe)) {
      if (vt::test::ProcessUid(pid) != 0) continue;
      ++root;
      std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
      for (const char* lib : {"libgtk-3", "libX11", "libatk-bridge", kModuleName})
        CHECK(maps.find(lib) == std::string::npos);
      std::string environ = ReadFile("/proc/" + std::to_string(pid) + "/environ");
      for (const char* var : {"DISPLAY=", "XAUTHORITY="})
        CHECK(environ.find(var) == std::string::npos);
    }
  }
  return root;
}

// True once no process of the installed program or its helper is left: the helper ends when
// the program's end closes their socket. The next start then counts only its own processes.
bool NoneRuns(const std::string& folder) {
  return ProcessesOf(folder + "/velltarvik").empty() && ProcessesOf(kHelper).empty();
}

// True when a process of `exe` runs as `uid`.
bool RunsAs(const std::string& exe, uid_t uid) {
  for (pid_t pid : ProcessesOf(exe))
    if (vt::test::ProcessUid(pid) == static_cast<long>(uid)) return true;
  return false;
}

// The marking module, in a folder of its own that every user may write its mark into.
std::string InstallModule(const vt::test::TempDir& dir) {
  const std::string folder = dir.Path("gtk-modules");
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 01777);
  fs::copy_file(VT_MARKER_MODULE, folder + "/" + kModuleName);
  ::chmod((folder + "/" + kModuleName).c_str(), 0755);
  return folder + "/" + kModuleName;
}

// The uids that loaded the module since the last look, each with the pids it wrote; the marks
// are taken away.
std::map<long, std::string> TakeModuleMarks(const std::string& module) {
  std::map<long, std::string> loaders;
  for (const auto& e : fs::directory_iterator(fs::path(module).parent_path())) {
    std::string name = e.path().filename().string();
    if (name.rfind(kMarkPrefix, 0) != 0) continue;
    loaders[std::stol(name.substr(sizeof kMarkPrefix - 1))] = ReadFile(e.path());
    fs::remove(e.path());
  }
  return loaders;
}

// A settings manager such as a user runs on their display: it owns the screen's settings
// selection and offers, under Gtk/Modules, the module at `module`. GTK reads the settings when
// it opens the display; the manager answers no requests, so it lives as long as the connection.
class SettingsManager {
 public:
  bool Start(const std::string& display, const std::string& module) {
    d_ = XOpenDisplay(display.c_str());
    if (!d_) return false;
    Window root = DefaultRootWindow(d_);
    Window owner = XCreateSimpleWindow(d_, root, 0, 0, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(d_, "_XSETTINGS_S0", False);
    Atom settings = XInternAtom(d_, "_XSETTINGS_SETTINGS", False);
    std::string bytes = Settings("Gtk/Modules", module);
    XChangeProperty(d_, owner, settings, settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    XSetSelectionOwner(d_, selection, owner, CurrentTime);
    if (XGetSelectionOwner(d_, selection) != owner) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(d_, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = static_cast<long>(selection);
    ev.xclient.data.l[2] = static_cast<long>(owner);
    XSendEvent(d_, root, False, StructureNotifyMask, &ev);
    XSync(d_, False);
    return true;
  }
  ~SettingsManager() {
    if (d_) XCloseDisplay(d_);
  }

 private:
  // The settings property holding one string setting, least significant byte first.
  static std::string Settings(const std::string& name, const std::string& value) {
    std::string out;
    auto card32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto text = [&](const std::string& t) {
      out += t;
      out.append((4 - t.size() % 4) % 4, '\0');
    };
    out += std::string("\0\0\0\0", 4);  // LSBFirst, then padding
    card32(1);                          // serial
    card32(1);                          // one setting
    out += '\1';                        // a string
    out += '\0';
    out += static_cast<char>(name.size() & 0xFF);
    out += static_cast<char>(name.size() >> 8);
    text(name);
    card32(1);  // last changed at serial
    card32(static_cast<uint32_t>(value.size()));
    text(value);
    return out;
  }

  Display* d_ = nullptr;
};

// The module was loaded, and only by processes of the account.
void CheckModuleLoadedOnlyBy(const std::string& module, uid_t uid) {
  const std::map<long, std::string> loaders = TakeModuleMarks(module);
  const bool only = loaders.size() == 1 && loaders.count(uid);
  if (!only)
    for (const auto& [loader, pids] : loaders)
      std::fprintf(stderr, "module loaded as uid %ld by pids %s\n", loader, pids.c_str());
  CHECK(only);
}

// Every file and folder the program made in the account's folders is the account's and private:
// files and sockets 0600, folders 0700.
void CheckTheAccountsFiles(const Scaffold& s, const vt::test::TempDir& dir) {
  struct stat st {};
  CHECK(::stat(dir.Path("home/.config/velltarvik/config.ini").c_str(), &st) == 0);
  for (const char* folder :
       {"home/.config/velltarvik", "home/.local/state/velltarvik", "home/run", "home/run2"}) {
    if (!fs::exists(dir.Path(folder))) continue;
    std::vector<fs::path> paths{dir.Path(folder)};
    for (const auto& e : fs::recursive_directory_iterator(dir.Path(folder)))
      paths.push_back(e.path());
    for (const fs::path& path : paths) {
      if (::lstat(path.c_str(), &st) != 0) continue;
      const mode_t mode = st.st_mode & 07777;
      const bool right = S_ISDIR(st.st_mode) ? mode == 0700 : mode == 0600;
      if (st.st_uid != s.uid || !right)
        std::fprintf(stderr, "not the account's own: %s (uid %u, mode %o)\n", path.c_str(),
                     static_cast<unsigned>(st.st_uid), static_cast<unsigned>(mode));
      CHECK(st.st_uid == s.uid && right);
    }
  }
}

// The browser helper beside the program, which the account's window starts.
void InstallWebHelper(const vt::test::TempDir& dir) {
  fs::copy_file(VT_WEB_HELPER, dir.Path("program/velltarvik-web"));
  Shell("chmod a+rx '" + dir.Path("program/velltarvik-web") + "'");
}

// The browser helper's data and cache folders, made as it starts, are the account's alone:
// folders 0700, files 0600.
void CheckTheBrowserHelpersFolders(const Scaffold& s, const vt::test::TempDir& dir) {
  for (const char* folder : {"home/.local/share/velltarvik-web", "home/.cache/velltarvik-web"}) {
    CHECK(fs::is_directory(dir.Path(folder)));
    if (!fs::is_directory(dir.Path(folder))) continue;
    std::vector<fs::path> paths{dir.Path(folder)};
    for (const auto& e : fs::recursive_directory_iterator(dir.Path(folder)))
      paths.push_back(e.path());
    for (const fs::path& path : paths) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      const mode_t mode = st.st_mode & 07777;
      const bool right = S_ISDIR(st.st_mode) ? mode == 0700 : mode == 0600;
      if (st.st_uid != s.uid || !right)
        std::fprintf(stderr, "not the account's own: %s (uid %u, mode %o)\n", path.c_str(),
                     static_cast<unsigned>(st.st_uid), static_cast<unsigned>(mode));
      CHECK(st.st_uid == s.uid && right);
    }
  }
}

pid_t StartAs(const Scaffold& s, const std::string& program, const std::vector<std::string>& env,
              const std::string& log, const std::string& keyword) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::freopen(log.c_str(), "w", stderr);
    (void)f;
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* argv[] = {"runuser",       "-u",   s.user.c_str(), "--", program.c_str(),
                          keyword.c_str(), nullptr};
    execve("/usr/sbin/runuser", const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (vt::test::WaitStatus(pid, 10000) == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

void TheAccountStartsTheProgram(Scaffold& s, const std::string& program,
                                const vt::test::TempDir& dir, const std::string& display) {
  const std::string home = dir.Path("home"), runtime = dir.Path("home/run");
  const std::string folder = fs::path(program).parent_path().string();
  // Root's private authority file, and a bus address that would run a program.
  dir.Write("root.xauth", "secret");
  ::chmod(dir.Path("root.xauth").c_str(), 0600);
  std::string marker = dir.Path("atspi-ran");
  Shell("DISPLAY=" + display +
        " xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "
        "'unixexec:path=/usr/bin/touch,argv1=" +
        marker + "'");
  const std::string log = dir.Path("user.log");
  pid_t pid =
      StartAs(s, program,
              {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "DISPLAY=" + display,
               "XAUTHORITY=" + dir.Path("root.xauth"), "HOME=" + home,
               "XDG_CONFIG_HOME=" + home + "/.config", "XDG_STATE_HOME=" + home + "/.local/state",
               "VT_RUNTIME_DIR=" + runtime, "VT_DEBUG_OUTPUT=1", "NO_AT_BRIDGE=0"},
              log, "vtpriv*");
  std::set<std::string> rows;
  CHECK(WaitFor([&] { return Rows(log, 1, rows); }, 60));
  const std::string mnt = s.mount;
  CHECK(rows.count(mnt + "/\tvtpriv_old.txt"));
  CHECK(RunsAs(program, s.uid));
  CHECK(CheckRootProcesses(folder) >= 1);  // the helper, through the task
  struct stat st {};
  if (::stat(marker.c_str(), &st) == 0) CHECK(st.st_uid != 0);

  // A file made on the mounted volume shows in a later search.
  Shell("echo new > '" + mnt + "/vtpriv_new.txt'");
  bool followed = WaitFor(
      [&] {
        int n = Searches(log) + 1;
        if (!SearchAs(s, runtime, "vtpriv*")) return false;
        return WaitFor([&] { return Rows(log, n, rows); }, 5) &&
               rows.count(mnt + "/\tvtpriv_new.txt");
      },
      20);
  CHECK(followed);

  Stop(pid);
  CHECK(WaitFor([&] { return NoneRuns(folder); }, 10));
  if (vt::test::failures) std::fprintf(stderr, "--- program log\n%s\n", ReadFile(log).c_str());
}

void RootForTheAccountSplits(const Scaffold& s, const std::string& program,
                             const vt::test::TempDir& dir, const std::string& display) {
  const std::string home = dir.Path("home");
  const std::string folder = fs::path(program).parent_path().string();
  const std::string log = dir.Path("split.log");
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::freopen(log.c_str(), "w", stderr);
    (void)f;
    std::string uid = "SUDO_UID=" + std::to_string(s.uid);
    std::string vars[] = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, uid,
                          "VT_RUNTIME_DIR=" + home + "/run2", "VT_DEBUG_OUTPUT=1"};
    char* envp[] = {vars[0].data(), vars[1].data(), vars[2].data(),
                    vars[3].data(), vars[4].data(), nullptr};
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  CHECK(WaitFor([&] { return ReadFile(log).find("window shown") != std::string::npos; }, 60));
  CHECK(RunsAs(program, s.uid));
  CHECK(CheckRootProcesses(folder) == 1);  // the helper
  Stop(pid);
  CHECK(WaitFor([&] { return NoneRuns(folder); }, 10));
  if (vt::test::failures) std::fprintf(stderr, "--- split log\n%s\n", ReadFile(log).c_str());
}

// A headless Wayland session of the account (weston with Xwayland): the program started by the
// account shows its window there, through Xwayland. Skips when weston or Xwayland is missing.
void AWaylandSessionShowsTheWindow(const Scaffold& s, const std::string& program,
                                   const vt::test::TempDir& dir) {
  if (!fs::exists("/usr/bin/weston") || !fs::exists("/usr/bin/Xwayland")) {
    std::puts("Wayland part skipped: weston or Xwayland is missing");
    return;
  }
  const std::string home = dir.Path("home"), runtime = dir.Path("home/wayland");
  const std::string weston_log = home + "/weston.log";  // written by the account
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::freopen(dir.Path("weston.err").c_str(), "w", stderr);
    (void)f;
    // Xwayland's socket file lies in a /tmp/.X11-unix of the session's own: a file there left
    // by a server that was killed (root's, which the account may not remove) would make it give
    // up. Clients reach it through its abstract socket, which the namespace does not hide.
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
      ::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    std::string vars[] = {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime};
    char* envp[] = {vars[0].data(), vars[1].data(), vars[2].data(), nullptr};
    std::string log_arg = "--log=" + weston_log;
    const char* argv[] = {"runuser",         "-u",
                          s.user.c_str(),    "--",
                          "/usr/bin/weston", "--backend=headless-backend.so",
                          "--xwayland",      "--socket=wayland-vt",
                          log_arg.c_str(),   nullptr};
    execve("/usr/sbin/runuser", const_cast<char**>(argv), envp);
    _exit(127);
  }
  pid_t weston = pid;
  std::string display;
  CHECK(WaitFor(
      [&] {
        std::string log = ReadFile(weston_log);
        size_t at = log.find("listening on display ");
        if (at == std::string::npos) return false;
        display = log.substr(at + 21, log.find_first_of(" \n", at + 21) - at - 21);
        return !display.empty();
      },
      30));
  if (!display.empty()) {
    const std::string log = dir.Path("wayland.log");
    pid_t program_pid =
        StartAs(s, program,
                {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                 "WAYLAND_DISPLAY=wayland-vt", "DISPLAY=" + display, "XDG_SESSION_TYPE=wayland",
                 "XDG_CONFIG_HOME=" + home + "/.config", "VT_RUNTIME_DIR=" + dir.Path("home/run3"),
                 "VT_DEBUG_OUTPUT=1"},
                log, "vtpriv*");
    CHECK(WaitFor([&] { return ReadFile(log).find("window shown") != std::string::npos; }, 60));
    CHECK(RunsAs(program, s.uid));
    Stop(program_pid);
    if (vt::test::failures) std::fprintf(stderr, "--- Wayland log\n%s\n", ReadFile(log).c_str());
  } else {
    std::fprintf(stderr, "--- weston log\n%s\n", ReadFile(weston_log).c_str());
  }
  Stop(weston);
}

}  // namespace

int main() {
  if (::geteuid() != 0) {
    std::puts("skipped: making a throwaway account and a loop device needs root");
    return 0;
  }
  for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/runuser", "/usr/bin/sudo",
                           "/usr/sbin/visudo", "/usr/sbin/losetup", "/usr/bin/ntfs-3g"}) {
    if (!fs::exists(tool) &&
        !fs::exists(std::string("/bin/") + fs::path(tool).filename().string())) {
      std::printf("skipped: %s is missing\n", tool);
      return 0;
    }
  }
  // The release build's, as ./test.sh installs it: the sanitizer builds' programs use it too.
  if (!fs::exists(kHelper)) {
    std::printf("skipped: %s is not installed; run scripts/setup.sh\n", kHelper);
    return 0;
  }
  if (fs::exists(kTaskFolder)) {
    std::printf("skipped: %s exists already and is left alone\n", kTaskFolder);
    return 0;
  }
  vt::test::TempDir dir;
  Scaffold s;
  if (!Shell("useradd --no-create-home --home-dir '" + dir.Path("home") +
             "' --shell /usr/sbin/nologin '" + s.user + "'")) {
    std::puts("skipped: the throwaway account cannot be made");
    return 0;
  }
  s.user_made = true;
  const passwd* pw = ::getpwnam(s.user.c_str());
  if (!pw) return 1;
  s.uid = pw->pw_uid;
  s.gid = pw->pw_gid;
  fs::create_directories(dir.Path("home/run"));
  for (const char* folder : {"home/run", "home/run2", "home/run3", "home/wayland"})
    fs::create_directories(dir.Path(folder));
  Shell("chown -R " + s.user + ": '" + dir.Path("home") + "' && chmod 0700 '" +
        dir.Path("home/run") + "' '" + dir.Path("home/run2") + "' '" + dir.Path("home/run3") +
        "' '" + dir.Path("home/wayland") + "'");
  std::string program = Install(dir);
  InstallWebHelper(dir);
  if (!InstallTaskAndRule(s, kHelper, dir)) return 1;
  if (!MountImage(s, dir)) {
    std::puts("skipped: the image cannot be attached and mounted here");
    return 0;
  }
  vt::test::Xvfb xvfb;
  if (!xvfb.Start()) return 1;
  const std::string display = std::getenv("DISPLAY");
  const std::string module = InstallModule(dir);
  SettingsManager settings;
  if (!settings.Start(display, module)) {
    std::fputs("the settings manager cannot take the display's settings selection\n", stderr);
    return 1;
  }
  TheAccountStartsTheProgram(s, program, dir, display);
  CheckModuleLoadedOnlyBy(module, s.uid);
  RootForTheAccountSplits(s, program, dir, display);
  CheckModuleLoadedOnlyBy(module, s.uid);
  CheckTheAccountsFiles(s, dir);
  CheckTheBrowserHelpersFolders(s, dir);
  AWaylandSessionShowsTheWindow(s, program, dir);
  return vt::test::ReportChecks();
}
