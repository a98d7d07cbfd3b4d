// A process of made-up threads whose stacks are fixed texts, in place of the stack walker.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "base/text.h"
#include "crash/core/report_sections.h"

namespace vt::crash::test {

// A test fills the fields first. Walk then looks the stack up by thread id, makes up a text for an
// id without an entry, and records the request in requests.
struct FakeThreadSource final : ThreadSource {
  std::map<uint32_t, std::u16string> names;  // registered names; "-" and service names hide
  std::vector<ThreadInfo> threads;
  uint32_t main_id = 1, handler_id = 0;
  std::map<uint32_t, StackResult> stacks;
  std::string stack_bytes;
  std::string disassembly = "listing";
  std::atomic<int>* walks_before_abort = nullptr;  // counts down; at 0 the walk raises abort
  std::atomic<uint8_t>* abort_flag = nullptr;
  std::vector<StackRequest> requests;
  std::function<void(const StackRequest&)> on_walk;  // called as each walk starts

  std::vector<ThreadInfo> Threads() override { return threads; }
  uint32_t MainThreadId() override { return main_id; }
  uint32_t HandlerThreadId() override { return handler_id; }
  // For id 0x1a, an unregistered thread gives "thread $1a" and a registered one its name followed
  // by "($1a)". A name of "-" gives an empty string, except for the crashed or main thread, which
  // still gets "thread $1a".
  std::u16string DisplayName(uint32_t id, bool crashed_or_main) override {
    const std::u16string hex = u"$" + base::FromUtf8(Hex(id));
    auto it = names.find(id);
    if (it == names.end()) return u"thread " + hex;
    if (it->second == u"-") return crashed_or_main ? u"thread " + hex : u"";
    return it->second + u" (" + hex + u")";
  }
  static std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", v);
    return buffer;
  }
  bool CanRead(uint32_t) override { return true; }
  bool wait_for_cancel = false;
  std::string FormatLocation(uint64_t address) override {
    return "location " + std::to_string(address);
  }
  StackResult Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) override {
    while (wait_for_cancel && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A walk held until cancellation returns an empty result here, so it neither calls on_walk nor
    // appears in requests.
    if (wait_for_cancel) return {};
    if (on_walk) on_walk(request);
    requests.push_back(request);
    // With a count of 2 the second walk raises the flag and still returns its full result. Later
    // walks count below zero and leave the flag alone.
    if (walks_before_abort && --*walks_before_abort == 0 && abort_flag) *abort_flag = 1;
    auto it = stacks.find(request.thread_id);
    if (it != stacks.end()) return it->second;
    StackResult r;
    r.text = "stack of " + std::to_string(request.thread_id);
    return r;
  }
  // The address is ignored, and a limit beyond the length gives the whole text.
  std::string ReadStack(uint64_t, size_t limit) override { return stack_bytes.substr(0, limit); }
  std::string Disassembly(uint64_t, uint64_t, int) override { return disassembly; }
};

inline ThreadInfo Info(uint32_t id) {
  ThreadInfo t;
  t.id = id;
  return t;
}

}  // namespace vt::crash::test
