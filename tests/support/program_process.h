// The end-to-end programs' handling of the program under test: installing it into a temporary
// folder with its language files, starting it with its output in a log, and watching it run.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/temp_dir.h"
#include "support/wait.h"

namespace vt::test {

inline void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the file at `log` holds `text` within `timeout_ms`.
inline bool WaitForLog(const std::string& log, const std::string& text, int timeout_ms = 20000) {
  return WaitUntil([&] { return ReadFile(log).find(text) != std::string::npos; }, timeout_ms, 50);
}

// Copies `program` into dir/program and the files of `languages` into dir/program/Languages, and
// points the user's config and state folders (where the program keeps its settings and report
// file) at dir/config and dir/state for the programs this process starts, so that what the
// program writes stays in the folder. Answers the copy's path.
inline std::string InstallProgram(const TempDir& dir, const std::string& program,
                                  const std::string& languages) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.Path("program/Languages"));
  setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
  setenv("XDG_STATE_HOME", dir.Path("state").c_str(), 1);
  fs::copy_file(program, dir.Path("program/velltarvik"));
  fs::permissions(dir.Path("program/velltarvik"), fs::perms::owner_all);
  for (const auto& e : fs::directory_iterator(languages))
    fs::copy_file(e.path(), dir.Path("program/Languages/" + e.path().filename().string()));
  return dir.Path("program/velltarvik");
}

// Which of the started program's streams go into its log.
enum class LogStreams { kErrors, kOutputAndErrors };

// A program started as root lists and reads the machine's own disks, and every loop device that
// other tests attach meanwhile, beside the images a test names: its results would depend on the
// machine. As root, the child gets a mount namespace of its own with an empty /sys/block, so
// that only the test's images are volumes. (An ordinary user opens no disk without the helper.)
inline void HideHostDisks() {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  mount("tmpfs", "/sys/block", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k");
}

// Starts `program` with `args`, its standard error (and output, if asked) written to `log`.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& log, LogStreams streams = LogStreams::kErrors) {
  pid_t pid = fork();
  if (pid == 0) {
    HideHostDisks();
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (streams == LogStreams::kOutputAndErrors) dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The raw wait status, or -1 when the process has not ended within `ms`.
inline int WaitStatus(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= end) return -1;
    Sleep(50);
  }
}

// The exit status (128 when a signal ended it), or -1 when the process has not ended within
// `ms`.
inline int WaitExit(pid_t pid, int ms) {
  const int status = WaitStatus(pid, ms);
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Ends `pid` only while it is still this process's child: running, or ended and not yet reaped
// (which keeps its number taken). A number already reaped may belong to another process by now.
inline void KillIfOurs(pid_t pid) {
  siginfo_t info{};
  if (pid <= 0 || waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Gives every program the test starts from now on a home, settings, state, cache and runtime
// folder of its own inside `dir`, and no invoking user (a test that wants one sets it after
// this): a copy of the program running elsewhere, started by a user or by another checkout's
// tests, then has another single-instance socket and other settings, and changes nothing here.
inline void UsePrivateFolders(const TempDir& dir) {
  namespace fs = std::filesystem;
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", "home"},
      {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_STATE_HOME", "home/.local/state"},
      {"XDG_DATA_HOME", "home/.local/share"},
      {"XDG_CACHE_HOME", "home/.cache"},
      {"XDG_RUNTIME_DIR", "xdg-run"},
      {"VT_RUNTIME_DIR", "run"},
  };
  for (const auto& [name, folder] : folders) {
    fs::create_directories(dir.Path(folder));
    fs::permissions(dir.Path(folder), fs::perms::owner_all);
    setenv(name, dir.Path(folder).c_str(), 1);
  }
  for (const char* invoker : {"PKEXEC_UID", "SUDO_UID", "SUDO_USER", "SUDO_GID"}) unsetenv(invoker);
}

// The real user id of a process, from /proc; -1 when it is gone.
inline long ProcessUid(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; status >> key;) {
    if (key == "Uid:") {
      long uid = -1;
      status >> uid;
      return uid;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// The rows of the `n`-th finished search in a program's debug output (VT_DEBUG_OUTPUT=1): false
// until that search and all its rows are written. Rows of several volumes may repeat one
// another, so lines are counted, not rows.
inline bool SearchRows(const std::string& log, int n, std::set<std::string>& rows) {
  static constexpr char kFinished[] = "search finished: ";
  static constexpr char kFound[] = "  found: ";
  size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = log.find(kFinished, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return false;
  }
  std::istringstream in(log.substr(at));
  std::string line;
  std::getline(in, line);
  const size_t expected = std::stoul(line.substr(sizeof kFinished - 1));
  rows.clear();
  size_t read = 0;
  while (read < expected && std::getline(in, line) && line.rfind(kFound, 0) == 0) {
    rows.insert(line.substr(sizeof kFound - 1));
    ++read;
  }
  return read == expected && in.good();
}

}  // namespace vt::test
