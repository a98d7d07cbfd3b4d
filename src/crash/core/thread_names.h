// The process's registry of thread names: who named a thread, who created it and where. The
// reports show threads by these names; entries of ended threads are pruned as names change.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::crash {

// The ids (kernel thread ids) of every thread of the process, from its task list.
std::vector<uint32_t> EnumProcessThreads();

// What a registry update gives; a value not given is taken over from the thread's old entry.
struct ThreadNameUpdate {
  std::optional<std::u16string> name;
  std::optional<uint64_t> creation_address;
  std::optional<uint32_t> creating_thread;
  std::optional<std::u16string> class_name;
  std::optional<uint64_t> stack_start;
};

// Removes the thread's entry and, when a name or a creating thread results, adds the merged
// entry in front; then (unless the registry is shutting down) removes the entries of threads
// that have ended.
void SetThreadNameEntry(uint32_t thread_id, const ThreadNameUpdate& update);

// Names a thread; while a debugger is attached its task name is set too, so the debugger shows
// it (the kernel keeps 15 bytes of it).
void NameThread(uint32_t thread_id, const std::u16string& name);

// Names the calling thread for as long as it lives in this scope (a reporter thread that is not
// started through the thread wrapper), and removes its entry at the end.
class ScopedThreadName {
 public:
  explicit ScopedThreadName(const std::u16string& name);
  ~ScopedThreadName();
  ScopedThreadName(const ScopedThreadName&) = delete;
  ScopedThreadName& operator=(const ScopedThreadName&) = delete;

 private:
  uint32_t id_;
};

// The entry of a thread, when it has one.
struct ThreadNameEntry {
  uint32_t thread_id = 0;
  std::u16string name;
  std::u16string class_name;
  uint32_t creating_thread = 0;
  uint64_t creation_address = 0;
  uint64_t start_ticks = 0;  // the task's start time: a reused id is another thread
  // The thread wrapper's frame: what lies above it is the thread's start, not its own calls.
  uint64_t stack_start = 0;
};
std::optional<ThreadNameEntry> FindThreadNameEntry(uint32_t thread_id);
// The same without waiting for the registry longer than `wait` (a thread that failed while it
// held it never lets it go): nothing when it stays busy.
std::optional<ThreadNameEntry> FindThreadNameEntryWithin(uint32_t thread_id,
                                                         std::chrono::milliseconds wait);

// The name a report shows for a thread: "name ($id)" for a registered name other than "-",
// else "thread $id" with " (class)" when the entry has a class name. A thread without an entry
// (one a library started) shows the name the system has for it, when it has one of its own. The reporter's own
// service threads give "" (no report entry) unless `crashed_or_main`. When the registry is
// busy for 50 ms the name is "thread $id".
std::u16string ThreadDisplayName(uint32_t thread_id, bool crashed_or_main);

// The name the system has for a thread of this process (what a library gave it), or "" when
// it only carries the program's name or is gone.
std::u16string SystemThreadName(uint32_t thread_id);

// The calling thread's kernel id.
uint32_t CurrentThreadId();

}  // namespace vt::crash
