#include "crash/capture/end_while_shown.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// Made once and kept for the process's life, so that a signal arriving while the guard is taken
// away never writes into a descriptor that was closed and reused.
int g_pipe[2] = {-1, -1};
std::once_flag g_pipe_once;
std::mutex g_lock;
struct sigaction g_previous[2];
std::thread g_watcher;

void OnEndSignal(int signo) {
  const int saved_errno = errno;
  (void)!write(g_pipe[1], &signo, sizeof signo);
  errno = saved_errno;
}

void MakePipe() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
}

// Waits for an ending signal (0: the guard ends); saves and ends the process with it.
void Watch(const std::function<void()>& save) {
  const ScopedThreadName name(u"qelExcept - SessionEndThread");
  int signo = 0;
  for (;;) {
    const ssize_t n = read(g_pipe[0], &signo, sizeof signo);
    if (n == ssize_t(sizeof signo)) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  if (signo == 0) return;
  try {
    save();
  } catch (...) {
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  kill(getpid(), signo);
}

}  // namespace

SaveOnEndWhileShown::SaveOnEndWhileShown(std::function<void()> save) {
  std::call_once(g_pipe_once, MakePipe);
  if (g_pipe[0] < 0) return;
  std::lock_guard hold(g_lock);
  if (g_watcher.joinable()) return;
  try {
    g_watcher = std::thread([save = std::move(save)] { Watch(save); });
  } catch (...) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &action, &g_previous[i]);
  installed_ = true;
}

SaveOnEndWhileShown::~SaveOnEndWhileShown() {
  if (!installed_) return;
  std::lock_guard hold(g_lock);
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &g_previous[i], nullptr);
  const int stop = 0;
  (void)!write(g_pipe[1], &stop, sizeof stop);
  // A watcher that took a signal ends the process; the answer waits for it.
  g_watcher.join();
}

}  // namespace vt::crash
