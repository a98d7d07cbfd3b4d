/*
 * Forks a child for a test body, sends both of its output streams into one pipe and gives the
 * collected text back with the wait status, which KilledBy and ExitedWith interpret.
 */
#include "child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vt::crash::test {

ChildResult RunInChild(const std::function<void()>& body, unsigned seconds) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  // Text still buffered at the fork would exist in both processes, and the child's own flush would
  // push its copy into the collected output.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[1]);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    alarm(seconds);
    body();
    fflush(nullptr);
    _exit(0);
  }
  // While the parent holds a write end, the read loop below gets no end of file, even after the
  // child is gone.
  close(fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

bool KilledBy(const ChildResult& result, int signo) {
  return WIFSIGNALED(result.status) && WTERMSIG(result.status) == signo;
}

bool ExitedWith(const ChildResult& result, int code) {
  return WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

void WriteOut(const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t n = write(1, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteNumber(uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[24];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = 0;
  WriteOut(text);
}

}  // namespace vt::crash::test
