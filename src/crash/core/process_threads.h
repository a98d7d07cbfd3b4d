// The threads of this process for a report: their ids from the task list, names from the
// thread-name registry, stack bytes read without faulting. The stack walk itself is handed in,
// so that the report does not depend on how stacks are walked.
#pragma once

#include <functional>

#include "crash/core/report_sections.h"

namespace vt::crash {

using StackWalkFunction =
    std::function<StackResult(const StackRequest&, const std::atomic<uint8_t>& cancel)>;

class ProcessThreads final : public ThreadSource {
 public:
  // Without a walk, each stack shows its location line only.
  explicit ProcessThreads(StackWalkFunction walk = {}, uint32_t handler_thread = 0);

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
  StackWalkFunction walk_;
  uint32_t handler_thread_;
};

}  // namespace vt::crash
