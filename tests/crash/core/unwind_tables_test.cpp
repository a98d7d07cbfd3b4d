#include "crash/core/unwind_tables.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace vt::crash {
namespace {

struct StackBounds {
  uint64_t low = 0, high = 0;
};

StackBounds ThisThreadsStack() {
  StackBounds bounds;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) {
    bounds.low = reinterpret_cast<uint64_t>(low);
    bounds.high = bounds.low + size;
  }
  pthread_attr_destroy(&attr);
  return bounds;
}

// Unwinds from its own caller's return address, as the throw records do.
__attribute__((noinline)) UnwindResult UnwindFromHere() {
  const auto* frame = static_cast<const uint64_t*>(__builtin_frame_address(0));
  const StackBounds stack = ThisThreadsStack();
  const ProcessImage image;
  UnwindRegisters registers;
  registers.Set(kUnwindReturn, frame[1]);
  registers.Set(kUnwindRsp, reinterpret_cast<uint64_t>(frame) + 16);
  registers.Set(kUnwindRbp, frame[0]);
  return UnwindByTables(image, registers, stack.low, stack.high, 256, true);
}

__attribute__((noinline)) UnwindResult CallsUnwind(uint64_t* self_return) {
  *self_return = reinterpret_cast<uint64_t>(__builtin_return_address(0));
  UnwindResult result = UnwindFromHere();
  asm volatile("");
  return result;
}

TEST(UnwindTables, FindsTheCallersUpToTheThreadsStart) {
  uint64_t caller_return = 0;
  const UnwindResult result = CallsUnwind(&caller_return);
  ASSERT_FALSE(result.frames.empty());
  // The first frame found is CallsUnwind's: it returns here.
  EXPECT_EQ(result.frames[0].returnAddress, caller_return);
  EXPECT_TRUE(result.complete);
  for (size_t i = 1; i < result.frames.size(); ++i)
    EXPECT_GT(result.frames[i].slot, result.frames[i - 1].slot);
}

// Registers that name no frame (a pointer into the middle of an instruction, a stack pointer
// at a random word) give what the tables say, inside the bounds, and never a fault.
TEST(UnwindTables, ArbitraryRegistersNeverLeadOutsideTheStack) {
  const StackBounds stack = ThisThreadsStack();
  ASSERT_LT(stack.low, stack.high);
  const ProcessImage image;
  std::mt19937_64 random(7);
  const uint64_t code[] = {reinterpret_cast<uint64_t>(&std::memcpy),
                           reinterpret_cast<uint64_t>(&std::qsort),
                           reinterpret_cast<uint64_t>(&UnwindFromHere)};
  const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  for (int round = 0; round < 2000; ++round) {
    UnwindRegisters registers;
    registers.Set(kUnwindReturn, code[round % 3] + random() % 4096);
    registers.Set(kUnwindRsp, here - 4096 + random() % 8192);
    registers.Set(kUnwindRbp, random());
    const UnwindResult result = UnwindByTables(image, registers, here - 8192, stack.high, 64);
    for (const UnwoundFrame& frame : result.frames) {
      EXPECT_GE(frame.slot, here - 8192);
      EXPECT_LT(frame.slot, stack.high);
    }
  }
}

}  // namespace
}  // namespace vt::crash
