// A process of made-up threads whose stacks are fixed texts, in place of the stack walker.
#pragma once

#include <map>

#include "crash/core/report_sections.h"

namespace vt::crash::testing {

struct FakeThreadSource final : ThreadSource {
  std::vector<ThreadInfo> threads;
  uint32_t main_id = 1, handler_id = 0;
  std::map<uint32_t, StackResult> stacks;
  std::string stack_bytes;
  std::string disassembly = "listing";
  std::atomic<int>* walks_before_abort = nullptr;  // counts down; at 0 the walk raises abort
  std::atomic<uint8_t>* abort_flag = nullptr;
  std::vector<StackRequest> requests;

  std::vector<ThreadInfo> Threads() override { return threads; }
  uint32_t MainThreadId() override { return main_id; }
  uint32_t HandlerThreadId() override { return handler_id; }
  bool CanRead(uint32_t) override { return true; }
  std::string FormatLocation(uint64_t address) override {
    return "location " + std::to_string(address);
  }
  StackResult Walk(const StackRequest& request, const std::atomic<uint8_t>&) override {
    requests.push_back(request);
    if (walks_before_abort && --*walks_before_abort == 0 && abort_flag) *abort_flag = 1;
    auto it = stacks.find(request.thread_id);
    if (it != stacks.end()) return it->second;
    StackResult r;
    r.text = "stack of " + std::to_string(request.thread_id);
    return r;
  }
  std::string ReadStack(uint64_t, size_t limit) override { return stack_bytes.substr(0, limit); }
  std::string Disassembly(uint64_t) override { return disassembly; }
};

inline ThreadInfo Named(uint32_t id, std::u16string name) {
  ThreadInfo t;
  t.id = id;
  t.registered = true;
  t.name = std::move(name);
  return t;
}

}  // namespace vt::crash::testing
