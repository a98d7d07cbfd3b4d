// The helper as it is installed: started with a socket as its standard input and an environment
// of its caller's, it keeps none of that environment and links nothing of the desktop.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/volume/helper_protocol.h"

namespace vt::volume {
namespace {

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    out.append(buffer.data(), n);
  return out;
}

TEST(VolumeHelperProgram, LinksNothingOfTheDesktop) {
  std::string libraries = Output(std::string("ldd '") + VT_VOLUME_HELPER + "'");
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* library : {"libgtk", "libgdk", "libX11", "libxcb", "libglib", "libgio",
                              "libgobject", "libatk", "libcurl", "libwebkit"})
    EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in\n" << libraries;
}

uid_t TestUser() {
  return ::geteuid() == 0 ? 3000000000u + static_cast<uid_t>(::getpid()) : ::getuid();
}

// Starts the helper with `sock` as its standard input and a caller's environment, as sudo starts
// it for the test's user.
pid_t StartHelper(int sock) {
  std::string sudo_uid = "SUDO_UID=" + std::to_string(TestUser());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sock, STDIN_FILENO);
    char* argv[] = {const_cast<char*>(VT_VOLUME_HELPER), nullptr};
    char* env[] = {const_cast<char*>("GTK_MODULES=evil"), const_cast<char*>("VT_DEBUG_OUTPUT=1"),
                   sudo_uid.data(), nullptr};
    ::execve(VT_VOLUME_HELPER, argv, env);
    ::_exit(127);
  }
  return pid;
}

// The program's hello, as a user of this test's own (root may say any user's): helpers that
// other tests start at the same time serve other users, so none of them is turned away.
bool SendHelloAs(int sock, uid_t uid) {
  std::string bytes = EncodeRecord({HelperKind::kHello, kHelperProtocolVersion, {}});
  ucred as{::getpid(), uid, ::getgid()};
  iovec io{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_CREDENTIALS;
  c->cmsg_len = CMSG_LEN(sizeof(ucred));
  std::memcpy(CMSG_DATA(c), &as, sizeof as);
  return ::sendmsg(sock, &msg, 0) == static_cast<ssize_t>(bytes.size());
}

int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VolumeHelperProgram, KeepsNoVariableOfItsCallerAndEndsWithTheSocket) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd program(fds[0]), helper(fds[1]);
  pid_t pid = StartHelper(helper.get());
  helper = base::Fd(-1);
  ASSERT_TRUE(SendHelloAs(program.get(), TestUser()));
  HelperRecord r;
  base::Fd fd(-1);
  do {
    ASSERT_EQ(ReceiveRecord(program.get(), r, fd), ReceiveStatus::kRecord);
  } while (r.kind != HelperKind::kListEnd);
  std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(environ), {}), "");
  program = base::Fd(-1);
  EXPECT_EQ(ExitStatus(pid), 0);
}

TEST(VolumeHelperProgram, ASecondHelperForTheSameUserEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "the helper runs as root";
  base::Fd program[2]{base::Fd(-1), base::Fd(-1)};
  pid_t pid[2];
  for (int i = 0; i < 2; ++i) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program[i] = base::Fd(fds[0]);
    base::Fd helper(fds[1]);
    pid[i] = StartHelper(helper.get());
    ASSERT_TRUE(SendHelloAs(program[i].get(), TestUser()));
    HelperRecord r;
    base::Fd fd(-1);
    ASSERT_EQ(ReceiveRecord(program[i].get(), r, fd), ReceiveStatus::kRecord);
    ASSERT_EQ(r.kind, HelperKind::kHello);
    // The first goes on to its listing before the second is started.
    do {
      ASSERT_EQ(ReceiveRecord(program[i].get(), r, fd), ReceiveStatus::kRecord);
    } while (i == 0 && r.kind != HelperKind::kListEnd);
    if (i == 1) {
      EXPECT_EQ(r.kind, HelperKind::kBusy);
    }
  }
  EXPECT_EQ(ExitStatus(pid[1]), 4);
  program[0] = base::Fd(-1);
  EXPECT_EQ(ExitStatus(pid[0]), 0);
}

// The program's side as the user would run it inside a user namespace of her subordinate uids
// (newuidmap maps them for her without asking anyone; root writes the map here): her uid 0
// there is `mapped` here, and the kernel says so in the hello's credentials.
bool SendHelloFromUserNamespace(int sock, uid_t user, uid_t mapped) {
  int ready[2], mapped_pipe[2];
  if (::pipe(ready) != 0 || ::pipe(mapped_pipe) != 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    char c = 0;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
        ::setresuid(user, user, user) != 0 || ::unshare(CLONE_NEWUSER) != 0)
      ::_exit(1);
    if (::write(ready[1], &c, 1) != 1 || ::read(mapped_pipe[0], &c, 1) != 1) ::_exit(1);
    ::_exit(SendHelloAs(sock, 0) ? 0 : 1);
  }
  char c = 0;
  bool unshared = ::read(ready[0], &c, 1) == 1;
  std::string proc = "/proc/" + std::to_string(pid);
  bool maps = unshared &&
              (std::ofstream(proc + "/uid_map") << "0 " << mapped << " 1\n").flush().good() &&
              (std::ofstream(proc + "/gid_map") << "0 " << user << " 1\n").flush().good();
  [[maybe_unused]] ssize_t n = ::write(mapped_pipe[1], &c, 1);
  for (int fd : {ready[0], ready[1], mapped_pipe[0], mapped_pipe[1]}) ::close(fd);
  return ExitStatus(pid) == 0 && maps;
}

// Hellos that claim other uids than the one sudo authenticated, as many helpers for one user
// would need (each with root's shared memory and a fanotify group), are not served.
TEST(VolumeHelperProgram, AHelloFromAUserNamespaceOfTheUsersOwnUidsIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "the helper runs as root";
  for (uid_t offset : {1u, 2u}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    base::Fd program(fds[0]), helper(fds[1]);
    pid_t pid = StartHelper(helper.get());
    helper = base::Fd(-1);
    ASSERT_TRUE(SendHelloFromUserNamespace(program.get(), TestUser(), TestUser() + offset));
    HelperRecord r;
    base::Fd fd(-1);
    ASSERT_EQ(ReceiveRecord(program.get(), r, fd), ReceiveStatus::kRecord);
    EXPECT_EQ(r.kind, HelperKind::kHello);
    EXPECT_EQ(ReceiveRecord(program.get(), r, fd), ReceiveStatus::kClosed)
        << "served, with a record of kind " << int(r.kind);
    program = base::Fd(-1);
    EXPECT_EQ(ExitStatus(pid), 5);
  }
}

// True when `pid` ended (false: it was stopped, and is ended now).
bool EndsUnstopped(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  if (!WIFSTOPPED(status)) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

// sudo relays a SIGTSTP its user sends it. A helper told to stop before its hello neither stops
// nor lets its user start another: the second is refused at once, hello or not, and ends.
TEST(VolumeHelperProgram, AHelperToldToStopBeforeItsHelloStaysTheUsersOnlyOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "the helper runs as root";
  base::Fd program[2]{base::Fd(-1), base::Fd(-1)};
  pid_t pid[2];
  for (int i = 0; i < 2; ++i) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    program[i] = base::Fd(fds[0]);
    pid[i] = StartHelper(base::Fd(fds[1]).get());
    HelperRecord r;
    base::Fd fd(-1);
    ASSERT_EQ(ReceiveRecord(program[i].get(), r, fd), ReceiveStatus::kRecord);
    ASSERT_EQ(r.kind, HelperKind::kHello);
    if (i == 0) {
      ASSERT_EQ(::kill(pid[0], SIGTSTP), 0);
    } else {
      ASSERT_EQ(ReceiveRecord(program[1].get(), r, fd), ReceiveStatus::kRecord);
      EXPECT_EQ(r.kind, HelperKind::kBusy);
    }
  }
  EXPECT_EQ(ExitStatus(pid[1]), 4);
  program[0] = base::Fd(-1);
  EXPECT_TRUE(EndsUnstopped(pid[0])) << "the first helper was stopped";
}

// A helper that nobody greets does not wait for ever.
TEST(VolumeHelperProgram, AHelperThatGetsNoHelloEnds) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  base::Fd program(fds[0]), helper(fds[1]);
  pid_t pid = StartHelper(helper.get());
  helper = base::Fd(-1);
  // Its own limit is 10 s; a minute is the test's bound on "for ever".
  pid_t ended = 0;
  for (int tenth = 0; tenth < 600 && (ended = ::waitpid(pid, nullptr, WNOHANG)) == 0; ++tenth)
    ::usleep(100000);
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(ended, pid);
}

TEST(VolumeHelperProgram, RefusesToStartWithoutItsSocket) {
  base::Fd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(ExitStatus(StartHelper(null.get())), 2);
}

}  // namespace
}  // namespace vt::volume
