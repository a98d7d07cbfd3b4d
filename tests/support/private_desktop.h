// What the end-to-end tests of the browser helper need around the real program run by root for
// a desktop user: network and mount namespaces of the test's own in which the maker's server
// names resolve to the loopback interface, the desktop user (nobody) with a home and a runtime
// folder of the test's, the processes started below the test, and the clients' windows on the
// private X display.
#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/temp_dir.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vt::test {

inline constexpr uid_t kNobody = 65534;

// Network and mount namespaces of the test's own, with the loopback interface up and `hosts`
// (names separated by blanks) on it; nobody's home is `dir`/home and their runtime folder a
// private /run/user/65534. False (with the reason) where the system does not allow it.
inline bool PrivateNetwork(const TempDir& dir, const std::string& hosts) {
  namespace fs = std::filesystem;
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
    std::printf("skipped: no namespaces of our own: %s\n", std::strerror(errno));
    return false;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // The X servers of the other network namespace listen on abstract sockets this one does not
  // see, so an X server started here takes their display numbers for free and, listening, would
  // replace their socket files in a shared /tmp/.X11-unix: it gets a folder of its own.
  if (::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    std::printf("skipped: no private /tmp/.X11-unix: %s\n", std::strerror(errno));
    return false;
  }
  dir.Write("hosts", "127.0.0.1 localhost " + hosts + "\n");
  ::chmod(dir.Path("hosts").c_str(), 0644);
  if (::mount(dir.Path("hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
    std::printf("skipped: no private /etc/hosts: %s\n", std::strerror(errno));
    return false;
  }
  std::ifstream in("/etc/passwd");
  std::string passwd;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("nobody:", 0) == 0)
      line = "nobody:x:65534:65534:nobody:" + dir.Path("home") + ":/usr/sbin/nologin";
    passwd += line + "\n";
  }
  dir.Write("passwd", passwd);
  ::chmod(dir.Path("passwd").c_str(), 0644);
  ::chmod(dir.Path().c_str(), 0755);
  fs::create_directories(dir.Path("home"));
  if (::chown(dir.Path("home").c_str(), kNobody, kNobody) != 0 ||
      ::mount(dir.Path("passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
      ::mount("tmpfs", "/run/user", "tmpfs", 0, "mode=0755") != 0 ||
      ::mkdir("/run/user/65534", 0700) != 0 || ::chown("/run/user/65534", kNobody, kNobody) != 0) {
    std::printf("skipped: no private desktop user: %s\n", std::strerror(errno));
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
            (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
  // Resolvers that ask only for the address families the system has (AI_ADDRCONFIG) count no
  // loopback address: a second address on the interface makes IPv4 present.
  ifreq alias{};
  std::strcpy(alias.ifr_name, "lo:1");
  auto* address = reinterpret_cast<sockaddr_in*>(&alias.ifr_addr);
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(0x0AFD0001);  // 10.253.0.1
  up = up && ::ioctl(fd, SIOCSIFADDR, &alias) == 0;
  if (fd >= 0) ::close(fd);
  return up;
}

// Installs `program`, the browser helper `web_helper` and the language files of `languages` in
// `dir`/program, readable by the desktop user, with `settings` as the installation's config.ini,
// and makes `dir`/run the desktop user's private runtime folder.
inline void InstallForDesktopUser(const TempDir& dir, const std::string& program,
                                  const std::string& web_helper, const std::string& languages,
                                  const std::string& settings) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.Path("program/Languages"));
  for (const std::string& file : {program, web_helper}) {
    const fs::path to = fs::path(dir.Path("program")) / fs::path(file).filename();
    fs::copy_file(file, to);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  }
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(dir.Path("program").c_str(), 0755);
  for (const auto& e : fs::directory_iterator(languages))
    fs::copy_file(e.path(), dir.Path("program/Languages/" + e.path().filename().string()));
  std::ofstream(dir.Path("program/config.ini")) << settings;
  fs::create_directories(dir.Path("run"));
  (void)!::chown(dir.Path("run").c_str(), kNobody, kNobody);
  ::chmod(dir.Path("run").c_str(), 0700);
}

// The processes below this one (its subreaper, so that programs started through a double fork
// stay below it) that run `name`, and every process below those.
inline std::vector<pid_t> ProcessesOf(const std::string& name) {
  namespace fs = std::filesystem;
  std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
  std::vector<std::pair<pid_t, std::string>> names;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    parents.emplace_back(std::stoi(id), parent);
    names.emplace_back(std::stoi(id), line.substr(open + 1, close - open - 1));
  }
  std::vector<pid_t> below = {::getpid()};
  for (size_t i = 0; i < below.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == below[i]) below.push_back(pid);
  std::vector<pid_t> out;
  for (const auto& [pid, n] : names)
    if (n == name.substr(0, 15) && std::find(below.begin(), below.end(), pid) != below.end())
      out.push_back(pid);
  for (size_t i = 0; i < out.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == out[i]) out.push_back(pid);
  return out;
}

// A window of a client of the display: a top-level window of its own, which a window manager
// may have put in a frame.
struct TopWindow {
  Window id = 0;
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;
  bool viewable = false;
  long pid = -1;  // _NET_WM_PID, -1 when not set
};

// The clients' windows: the root's children, and below a window manager's frames the windows
// that carry a title or a process id.
inline std::vector<TopWindow> TopWindows(Display* x) {
  const Window root = DefaultRootWindow(x);
  const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
  std::vector<TopWindow> out;
  std::vector<std::pair<Window, int>> pending = {{root, 0}};
  while (!pending.empty()) {
    auto [parent, depth] = pending.back();
    pending.pop_back();
    Window r = 0, p = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, parent, &r, &p, &children, &count)) continue;
    for (unsigned i = 0; i < count; ++i) {
      TopWindow w;
      w.id = children[i];
      XWindowAttributes a{};
      if (!XGetWindowAttributes(x, w.id, &a)) continue;
      Window child;
      XTranslateCoordinates(x, w.id, root, 0, 0, &w.left, &w.top, &child);
      w.width = a.width;
      w.height = a.height;
      w.viewable = a.map_state == IsViewable;
      char* name = nullptr;
      if (XFetchName(x, w.id, &name) && name) {
        w.title = name;
        XFree(name);
      }
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, w.id, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
          data) {
        if (items == 1 && format == 32) w.pid = *reinterpret_cast<long*>(data);
        XFree(data);
      }
      if (depth == 0 || !w.title.empty() || w.pid != -1) out.push_back(w);
      // A frame's client lies a level or two below it.
      if (depth < 2 && w.title.empty() && w.pid == -1) pending.push_back({w.id, depth + 1});
    }
    if (children) XFree(children);
  }
  return out;
}

}  // namespace vt::test
