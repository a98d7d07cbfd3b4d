// The registers of a thread at the moment it failed, as the capture hands them over.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

struct CpuContext {
  uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
  uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  uint64_t rip = 0, eflags = 0;
};

// One level of the chain of exceptions raised while handling another.
struct InnerException {
  std::u16string class_text;
  std::u16string message_text;
  uint64_t address = 0;
  CpuContext context;
};

}  // namespace vt::crash
