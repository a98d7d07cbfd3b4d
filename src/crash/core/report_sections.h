// The sections of a bug report: one per reported thread and inner exception, "cpu registers",
// "stack dump", "disassembling" and one per report plug-in. They are listed at once with
// placeholder texts; the completion replaces each with its text and makes the three callstack
// checksums.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crash/core/cpu_context.h"
#include "crash/core/report_compose.h"

namespace vt::crash {

inline constexpr char16_t kSectionPlaceholder[] = u">> will be calculated soon";
// The same in a report saved because the program ends before the completion set the section.
inline constexpr char16_t kSectionNotCalculated[] =
    u">> was not calculated before the program ended";

// A thread of the process as the thread-name registry and the system know it.
struct ThreadInfo {
  uint32_t id = 0;
  uint32_t creator_id = 0;
  uint64_t creation_address = 0;
  uint64_t stack_start = 0;  // the thread wrapper's frame; 0 = unknown
  bool suspended = false;
  int priority = 0;
};

// One printed item of a walked stack.
struct StackItem {
  uint64_t address = 0;
  std::string module, function;
  int32_t line = 0;  // 0: no line information
};

struct StackRequest {
  uint32_t thread_id = 0;
  bool has_location = false;
  uint64_t location = 0;
  std::string prepared_stack;         // when not empty, walked in place of the thread's stack
  std::optional<CpuContext> context;  // the stored one for the crashed thread and inner levels
  uint64_t creation_address = 0;
  uint64_t stack_start = 0;  // the thread wrapper's frame; 0 = unknown
};

struct StackResult {
  std::string text;  // lines joined by CR LF
  std::vector<StackItem> items;
  uint64_t disassembly_address = 0;  // the address to mark, and the start of its function
  uint64_t disassembly_entry = 0;
};

// The stack walker and what it needs of the process; tests put a fake in its place.
class ThreadSource {
 public:
  virtual ~ThreadSource() = default;
  virtual std::vector<ThreadInfo> Threads() = 0;
  virtual uint32_t MainThreadId() = 0;
  virtual uint32_t HandlerThreadId() = 0;  // 0: none
  // The thread-name registry's display name; empty for a service thread not always shown.
  virtual std::u16string DisplayName(uint32_t thread_id, bool crashed_or_main) = 0;
  // The thread's registers and stack can be read.
  virtual bool CanRead(uint32_t thread_id) = 0;
  virtual std::string FormatLocation(uint64_t address) = 0;
  virtual StackResult Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) = 0;
  // The bytes from `address` up to the end of their mapping, at most `limit`.
  virtual std::string ReadStack(uint64_t address, size_t limit) = 0;
  // The listing of the function at `entry` with `address` marked, at most `limit` lines around
  // it (0: all); empty without a disassembler or on failure.
  virtual std::string Disassembly(uint64_t entry, uint64_t address, int limit) = 0;
};

struct ReportPlugin {
  std::u16string name;
  bool own_section = true;
  std::function<std::string()> report;
};

// What the sections are made of: settings and the exception's state.
struct ReportPlan {
  bool freeze = false;
  uint32_t crashed_thread = 0;
  uint64_t address = 0;
  std::optional<CpuContext> context;
  std::string prepared_stack;  // of the crashed thread, when one was taken
  std::vector<InnerException> inner;
  bool list_threads = false, cpu_regs = true, stack_dump = true, show_disasm = true;
  int disassembly_limit = 0;            // lines around the marked one
  std::vector<std::u16string> plugins;  // the Plugins setting, in its order
};

// A thread entry of the report, as the completion walks it.
struct ThreadEntry {
  std::u16string title;
  uint32_t thread_id = 0;
  int inner_level = 0;
  bool has_location = false;
  uint64_t location = 0;
  std::optional<CpuContext> context;
  std::string prepared_stack;
  bool readable = false;
  uint32_t creator_id = 0;
  uint64_t creation_address = 0;
  uint64_t stack_start = 0;  // the thread wrapper's frame; 0 = unknown
};

struct CompletedThread {
  uint32_t thread_id = 0;
  std::vector<uint64_t> callstack;
};

// The callstack checksums of one walked stack: 0 over every printed item, 1 over the items
// with a line; valid when an item has a line.
struct StackChecksums {
  uint32_t all = 0, with_lines = 0;
  bool valid = false;
};
StackChecksums MakeStackChecksums(const std::vector<StackItem>& items);

// The section list with its placeholders, and the thread entries behind its first sections.
// `at_the_end` gives, by title, what each placeholder says instead in a report saved because
// the program ends first.
struct PlannedSections {
  std::vector<std::pair<std::u16string, std::u16string>> sections;
  std::vector<ThreadEntry> threads;
  std::map<std::u16string, PendingText> at_the_end;
};
PlannedSections PlanSections(const ReportPlan& plan, ThreadSource* source,
                             const std::vector<ReportPlugin>& plugins);

// Runs the completion: every set section goes through `set`; returns false when aborted. On
// success `crc` holds the three checksums and `done` the walked stacks. What needs no walk (the
// crashed thread's registers and stack dump) comes first, then the crashed thread's stack,
// before any other thread or plug-in: a report saved before the completion ends holds as much
// of the crashed thread as was made.
using SectionSetter = std::function<void(const std::u16string& title, const std::u16string&)>;
bool CompleteSections(const ReportPlan& plan, ThreadSource* source,
                      const std::vector<ReportPlugin>& plugins, std::vector<ThreadEntry> threads,
                      const std::atomic<uint8_t>& abort, const SectionSetter& set,
                      uint32_t (&crc)[3], std::vector<CompletedThread>& done);

std::string CpuRegistersText(const CpuContext& context);
std::string StackDumpText(uint64_t address, const std::string& bytes);
// "$xxxxxxxx, $xxxxxxxx, $xxxxxxxx"
std::u16string CallstackCrcText(const uint32_t (&crc)[3]);

}  // namespace vt::crash
