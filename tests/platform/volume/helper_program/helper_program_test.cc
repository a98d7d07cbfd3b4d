// The helper as it is installed: started with a socket as its standard input and an environment
// of its caller's, it keeps none of that environment and links nothing of the desktop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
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

// Starts the helper with `sock` as its standard input and a caller's environment.
pid_t StartHelper(int sock) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sock, STDIN_FILENO);
    char* argv[] = {const_cast<char*>(VT_VOLUME_HELPER), nullptr};
    char* env[] = {const_cast<char*>("GTK_MODULES=evil"), const_cast<char*>("VT_DEBUG_OUTPUT=1"),
                   const_cast<char*>("SUDO_UID=1000"), nullptr};
    ::execve(VT_VOLUME_HELPER, argv, env);
    ::_exit(127);
  }
  return pid;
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

TEST(VolumeHelperProgram, RefusesToStartWithoutItsSocket) {
  base::Fd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(ExitStatus(StartHelper(null.get())), 2);
}

}  // namespace
}  // namespace vt::volume
