/*
 * Keeps a process-wide list of thread names behind one mutex and turns its entries into the text
 * shown for a thread. Changes go through SetThreadNameEntry, which merges an update with the old
 * entry and drops entries of ended threads. An entry holds the thread's start time beside its id,
 * because the kernel reuses ids. Lookups return copies, and some give up after a time limit
 * instead of blocking on the mutex. Threads without an entry fall back to what /proc tells about
 * them.
 */
#include "crash/core/thread_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/fd.h"
#include "base/text.h"
#include "base/thread_start.h"
#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<ThreadNameEntry> entries;  // newest first
};

// Never deleted, so a thread still running while static objects are destroyed can lock it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives until the process ends
  return *registry;
}

std::string TaskPath(uint32_t tid, const char* leaf) {
  return "/proc/self/task/" + std::to_string(tid) + "/" + leaf;
}

// Field 22 of the task's stat line: its start time in clock ticks after boot; 0 when the task
// does not exist.
uint64_t TaskStartTicks(uint32_t tid) {
  std::ifstream in(TaskPath(tid, "stat"));
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The task name stands in parentheses and may itself hold spaces or ')', so counting starts
  // after the last one.
  const size_t paren = line.rfind(')');
  if (paren == std::string::npos) return 0;
  // Skipping ") " makes the first token field 3: in "7 (a b) S 1 ..." the loop reads "S" at i = 3
  // and leaves the start time in `field` at i = 22.
  std::istringstream fields(line.substr(paren + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return 0;
  return std::strtoull(field.c_str(), nullptr, 10);
}

// Tries the lock for up to `wait`. (Polled: the sanitizers do not follow the timed lock of the C
// library, and a report reads the registry once per thread, so the polling costs nothing.)
std::unique_lock<std::mutex> LockWithin(std::mutex& lock, std::chrono::milliseconds wait) {
  // The steady clock keeps the limit right when the wall clock is set. The first try comes before
  // any deadline check, so a wait of 0 still gets a free lock. The caller must test owns_lock() on
  // the result.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
  while (!hold.owns_lock() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold.try_lock();
  }
  return hold;
}

// A vanished task gives 0, which no stored entry holds, and a reused id gives another start time;
// both count as ended.
bool HasEnded(const ThreadNameEntry& e) { return TaskStartTicks(e.thread_id) != e.start_ticks; }

bool DebuggerAttached() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // rfind with position 0 is a prefix test; the number starts after the 10 characters of
  // "TracerPid:", and 0 means no tracer.
  while (std::getline(in, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
  return false;
}

std::u16string HexId(uint32_t tid) { return CardToHexStrW(tid, 1, u'0'); }

bool IsServiceThreadName(const std::u16string& name) {
  return name == u"-" || name == u"qelExcept - AntiFreezeThread" ||
         name == u"qelExcept - HandleExceptionThread" ||
         name == u"qelExcept - TraceProcessThread" || name == u"qelExcept - CompletionThread" ||
         name == u"qelExcept - SendThread" || name == u"qelExcept - SessionEndThread";
}

}  // namespace

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

std::vector<uint32_t> EnumProcessThreads() {
  std::vector<uint32_t> ids;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return ids;
  while (const dirent* d = readdir(dir)) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(d->d_name, &end, 10);
    // Skips "." and "..", where no digit is parsed and `end` stays at the start.
    if (end != d->d_name && *end == 0) ids.push_back(static_cast<uint32_t>(id));
  }
  closedir(dir);
  return ids;
}

void SetThreadNameEntry(uint32_t thread_id, const ThreadNameUpdate& update) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  ThreadNameEntry entry;
  entry.thread_id = thread_id;
  // Each insertion is preceded by this removal under the same lock, so an id has at most one entry
  // and the search can stop at the first match.
  for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
    if (it->thread_id != thread_id) continue;
    entry = *it;
    r.entries.erase(it);
    break;
  }
  if (update.name) entry.name = *update.name;
  if (update.creation_address) entry.creation_address = *update.creation_address;
  if (update.creating_thread) entry.creating_thread = *update.creating_thread;
  if (update.class_name) entry.class_name = *update.class_name;
  if (update.stack_start) entry.stack_start = *update.stack_start;
  // The test looks at the update, not the merged entry: an update with neither value leaves the
  // old entry removed, which ~ScopedThreadName relies on.
  if (update.name || update.creating_thread) {
    entry.start_ticks = TaskStartTicks(thread_id);
    // 0 means the thread has already ended, so nothing is stored for it.
    if (entry.start_ticks != 0) r.entries.insert(r.entries.begin(), entry);
  }
  std::erase_if(r.entries, HasEnded);
}

void NameThread(uint32_t thread_id, const std::u16string& name) {
  ThreadNameUpdate update;
  update.name = name;
  SetThreadNameEntry(thread_id, update);
  if (!DebuggerAttached()) return;
  base::Fd comm(open(TaskPath(thread_id, "comm").c_str(), O_WRONLY | O_CLOEXEC));
  if (comm.get() < 0) return;
  const std::string task_name = base::TaskName(base::ToUtf8(name));
  (void)!write(comm.get(), task_name.data(), task_name.size());
}

ScopedThreadName::ScopedThreadName(const std::u16string& name) : id_(CurrentThreadId()) {
  NameThread(id_, name);
}

ScopedThreadName::~ScopedThreadName() {
  // An empty update takes the entry out and adds none.
  SetThreadNameEntry(id_, {});
}

std::optional<ThreadNameEntry> FindThreadNameEntry(uint32_t thread_id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const ThreadNameEntry& e : r.entries)
    if (e.thread_id == thread_id) return e;
  return std::nullopt;
}

std::optional<ThreadNameEntry> FindThreadNameEntryWithin(uint32_t thread_id,
                                                         std::chrono::milliseconds wait) {
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> hold = LockWithin(r.lock, wait);
  // A busy registry and a missing entry give the same empty result.
  if (!hold.owns_lock()) return std::nullopt;
  for (const ThreadNameEntry& e : r.entries)
    if (e.thread_id == thread_id) return e;
  return std::nullopt;
}

std::u16string ThreadDisplayName(uint32_t thread_id, bool crashed_or_main) {
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> hold = LockWithin(r.lock, std::chrono::milliseconds(50));
  if (!hold.owns_lock()) return u"thread " + HexId(thread_id);
  const ThreadNameEntry* entry = nullptr;
  for (const ThreadNameEntry& e : r.entries)
    if (e.thread_id == thread_id) entry = &e;
  if (entry == nullptr) {
    // The lock is released before the /proc reads; no pointer into the list is in use here.
    hold.unlock();
    const std::u16string system = SystemThreadName(thread_id);
    return system.empty() ? u"thread " + HexId(thread_id)
                          : system + u" (" + HexId(thread_id) + u")";
  }
  if (!crashed_or_main && IsServiceThreadName(entry->name)) return {};
  // An entry named "-" gets this far only for a crashed or main thread, and is then shown by its
  // id like an unnamed one.
  if (!entry->name.empty() && entry->name != u"-")
    return entry->name + u" (" + HexId(thread_id) + u")";
  std::u16string text = u"thread " + HexId(thread_id);
  if (!entry->class_name.empty()) text += u" (" + entry->class_name + u")";
  return text;
}

std::u16string SystemThreadName(uint32_t thread_id) {
  const auto comm = [](const std::string& path) {
    std::ifstream in(path);
    std::string name;
    std::getline(in, name);
    return name;
  };
  // /proc/self/comm is the main thread's name, so the main thread itself yields "".
  const std::string name = comm("/proc/self/task/" + std::to_string(thread_id) + "/comm");
  // A thread nobody named carries the program's name: that says nothing about it.
  if (name.empty() || name == comm("/proc/self/comm")) return {};
  return base::FromUtf8(name);
}

}  // namespace vt::crash
