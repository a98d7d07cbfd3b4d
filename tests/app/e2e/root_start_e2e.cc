// A start as root for a user (as sudo does) splits before it looks at any argument, and refuses
// the crash reporter's presenter, which the program starts as its own user and never through
// sudo; root's own session, whose windows are root's, keeps its presenter.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "support/program_process.h"

namespace {

constexpr uid_t kNobody = 65534;

// The program's exit status, its standard error in `log`, with `env` only and a socket as
// descriptor 3 named by the presenter's argument.
int RunPresenterStart(const std::vector<std::string>& env, const std::string& log) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -2;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "w", stderr) || ::dup2(pair[1], 3) != 3) ::_exit(126);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VT_PROGRAM), const_cast<char*>("--vt-presenter-socket=3"),
                    nullptr};
    ::execve(VT_PROGRAM, argv, envp.data());
    ::_exit(127);
  }
  ::close(pair[1]);
  int status = vt::test::WaitExit(pid, 30000);
  ::close(pair[0]);
  return status;
}

TEST(RootStart, ThePresenterIsRefusedAsRootForAUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting the program as root needs root";
  if (!::getpwuid(kNobody)) GTEST_SKIP() << "there is no account " << kNobody;
  vt::test::TempDir dir;
  const struct {
    const char* label;
    std::vector<std::string> env;
    bool refused;
  } cases[] = {
      {"root for a user", {"PATH=/usr/bin:/bin", "SUDO_UID=" + std::to_string(kNobody)}, true},
      // Without a display the presenter then ends at once, as it would for the program.
      {"root's own session", {"PATH=/usr/bin:/bin", "VT_RUNTIME_DIR=" + dir.Path("run")}, false},
  };
  for (const auto& c : cases) {
    const std::string log = dir.Path("log");
    EXPECT_EQ(RunPresenterStart(c.env, log), 1) << c.label;
    EXPECT_EQ(vt::test::ReadFile(log).find("the presenter is not started as root for a user") !=
                  std::string::npos,
              c.refused)
        << c.label << ": " << vt::test::ReadFile(log);
  }
}

}  // namespace
