// The threads of this process for a report: their ids from the task list, names from the
// thread-name registry, stack bytes read without faulting, stacks from the stack walker (a
// thread with a stored context from that context, another thread from a snapshot). Tests may
// hand in a walk of their own.
#pragma once

#include <functional>

#include "crash/core/report_sections.h"

namespace vt::crash {

using StackWalkFunction =
    std::function<StackResult(const StackRequest&, const std::atomic<uint8_t>& cancel)>;

// The settings the walk follows (HideUglyItems, ShowRelAddrs, ShowRelLines).
struct StackTextOptions {
  bool hide_ugly_items = false, show_rel_addrs = true, show_rel_lines = true;
};

// The report's disassembly names call targets and numbers its lines from the program's symbol
// data once the start-up switches this on; until then only exported names are known.
void UseSymbolMapsForDisassembly(bool on);

class ProcessThreads final : public ThreadSource {
 public:
  ProcessThreads() : ProcessThreads(StackTextOptions()) {}
  explicit ProcessThreads(StackTextOptions options, uint32_t handler_thread = 0,
                          StackWalkFunction walk = {});

  std::vector<ThreadInfo> Threads() override;
  uint32_t MainThreadId() override;
  uint32_t HandlerThreadId() override { return handler_thread_; }
  std::u16string DisplayName(uint32_t thread_id, bool crashed_or_main) override;
  bool CanRead(uint32_t thread_id) override;
  std::string FormatLocation(uint64_t address) override;
  StackResult Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) override;
  std::string ReadStack(uint64_t address, size_t limit) override;
  std::string Disassembly(uint64_t entry, uint64_t address, int limit) override;

 private:
  StackResult WalkWithWalker(const StackRequest& request, const std::atomic<uint8_t>& cancel);

  StackTextOptions options_;
  uint32_t handler_thread_;
  StackWalkFunction walk_;
};

}  // namespace vt::crash
