/*
 * Keeps a list, guarded by one mutex, of child processes that had not ended when the helper was
 * done with them. Abandon and Finish try to reap the child at once and list it only if it is still
 * running. The two queries reap what has ended since and then look only at the children marked as
 * stuck. No call here blocks until a child ends.
 */
#include "volume_helper/abandoned_children.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace vt::volume {

namespace {

struct Abandoned {
  pid_t pid;
  std::string device;
  bool stuck;  // killed at its deadline, not merely not yet ended after its answer
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<Abandoned>& List() {
  // Never destroyed, so the list stays usable while the process is shutting down.
  static auto* list = new std::vector<Abandoned>;  // for the process's life
  return *list;
}

bool Ended(pid_t pid) {
  int status;
  pid_t got;
  do {
    got = ::waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child still runs. An error such as ECHILD counts as ended, or its
  // entry would stay in the list for good.
  return got != 0;  // reaped, or not ours to wait for
}

// With the lock held.
void ReapEnded() {
  std::vector<Abandoned>& list = List();
  list.erase(
      std::remove_if(list.begin(), list.end(), [](const Abandoned& a) { return Ended(a.pid); }),
      list.end());
}

void Keep(pid_t child, const std::string& device, bool stuck) {
  if (Ended(child)) return;
  std::lock_guard<std::mutex> hold(Lock());
  List().push_back({child, device, stuck});
}

}  // namespace

void Abandon(pid_t child, const std::string& device) {
  ::kill(child, SIGKILL);
  Keep(child, device, true);
}

void Finish(pid_t child, const std::string& device) {
  Keep(child, device, false);
}

bool StillStuckOn(const std::string& device) {
  std::lock_guard<std::mutex> hold(Lock());
  ReapEnded();
  return std::any_of(List().begin(), List().end(),
                     [&](const Abandoned& a) { return a.stuck && a.device == device; });
}

size_t AbandonedCount() {
  std::lock_guard<std::mutex> hold(Lock());
  ReapEnded();
  return static_cast<size_t>(
      std::count_if(List().begin(), List().end(), [](const Abandoned& a) { return a.stuck; }));
}

}  // namespace vt::volume
