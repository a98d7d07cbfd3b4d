/*
 * Checks guarded reading of the process's own memory, with and without a prepared map of its
 * regions, and the parsing of live machine code on top of it. The fixture lays a filled page in
 * front of an inaccessible one, so a test can read inside, outside and across the border. The
 * later tests check that map itself and hand a small compiled function to the parser and to the
 * code range lookup.
 */
#include "crash/core/safe_read.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "crash/core/disasm_process.h"

namespace vt::crash {
namespace {

const size_t kPage = size_t(sysconf(_SC_PAGESIZE));

uint64_t Address(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// Two pages: the first as given, the second inaccessible.
class Pages : public testing::Test {
 protected:
  void SetUp() override {
    void* p = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<uint8_t*>(p);
    // Each byte follows from its offset, cut to 8 bits: offset 64 holds 448 mod 256 = 192. A test
    // can thus tell the right contents without reading the page itself.
    for (size_t i = 0; i < kPage; ++i) base_[i] = uint8_t(i * 7);
    ASSERT_EQ(mprotect(base_ + kPage, kPage, PROT_NONE), 0);
  }
  void TearDown() override { munmap(base_, 2 * kPage); }
  uint8_t* base_ = nullptr;
};

TEST_F(Pages, ReadsReadableMemory) {
  uint8_t out[16];
  ASSERT_TRUE(SafeReadMemory(Address(base_ + 100), out, sizeof out));
  EXPECT_EQ(std::memcmp(out, base_ + 100, sizeof out), 0);
}

TEST_F(Pages, ExecuteOnlyPageIsReadThroughAProtectionChange) {
  ASSERT_EQ(mprotect(base_, kPage, PROT_EXEC), 0);
  uint8_t out[32];
  // Taken after the protection change, so the snapshot knows the page as execute-only; the null
  // variant has to find that out by itself.
  MemorySnapshot snapshot = SnapshotReadableMemory();
  const MemorySnapshot* variants[] = {nullptr, &snapshot};
  for (const MemorySnapshot* s : variants) {
    // Cleared so that the second round cannot pass on bytes left by the first.
    std::memset(out, 0, sizeof out);
    ASSERT_TRUE(SafeReadMemory(Address(base_ + 64), out, sizeof out, s));
    for (size_t i = 0; i < sizeof out; ++i) EXPECT_EQ(out[i], uint8_t((64 + i) * 7));
  }
  // The page is execute-only again afterwards.
  EXPECT_EQ(SnapshotReadableMemory().ClassOf(Address(base_), kPage), MemoryClass::kExecuteOnly);
}

TEST_F(Pages, InaccessibleOrPartlyInaccessibleRangesFail) {
  uint8_t out[16];
  MemorySnapshot snapshot = SnapshotReadableMemory();
  const MemorySnapshot* variants[] = {nullptr, &snapshot};
  for (const MemorySnapshot* s : variants) {
    EXPECT_FALSE(SafeReadMemory(Address(base_ + kPage), out, 1, s));
    // Half of these 16 bytes are readable, and the read must still fail as a whole.
    EXPECT_FALSE(SafeReadMemory(Address(base_ + kPage - 8), out, 16, s));
    EXPECT_FALSE(SafeReadMemory(0, out, 1, s));
    // The end of this range wraps past zero, to 11, so a plain comparison of start and end would
    // mislead.
    EXPECT_FALSE(SafeReadMemory(~uint64_t(0) - 4, out, 16, s));
  }
}

TEST(MemorySnapshot, CoversTheAddressSpaceInMergedOrderedRanges) {
  MemorySnapshot snapshot = SnapshotReadableMemory();
  ASSERT_FALSE(snapshot.ranges.empty());
  EXPECT_EQ(snapshot.ranges.front().start, 0u);
  // Each range starts where the one before ends, so gaps between mappings have ranges too, and
  // neighbours of equal class must have been merged.
  for (size_t i = 1; i < snapshot.ranges.size(); ++i) {
    EXPECT_EQ(snapshot.ranges[i].start, snapshot.ranges[i - 1].end);
    EXPECT_NE(snapshot.ranges[i].memoryClass, snapshot.ranges[i - 1].memoryClass);
  }
  int local = 0;
  EXPECT_EQ(snapshot.ClassOf(Address(&local), sizeof local), MemoryClass::kReadable);
  EXPECT_EQ(snapshot.ClassOf(0, 1), MemoryClass::kNotReadable);
}

// An optimising build would move the unlikely call into a separate cold part of the function,
// which the parser rightly treats as code elsewhere: keep it in the function's body.
extern "C" __attribute__((noinline, optimize("no-reorder-blocks-and-partition"))) void
CallsAbortWhenAsked(bool really) {
  if (really) std::abort();
  asm volatile("");
}

TEST(ProcessMemory, ParsesOwnCodeAndEndsAtACallOfAbort) {
  ProcessMemory memory;
  FunctionParser parser(memory, X86Mode::Bits64, ProcessEnvironment());
  FunctionInfo info = parser.Analyse(Address(reinterpret_cast<void*>(&CallsAbortWhenAsked)));
  ASSERT_TRUE(info.valid) << info.errorText;
  // One area ends at the call of abort, another at the return, in whichever order the
  // compiler laid them out.
  bool endsAtAbort = false, endsInReturn = false;
  for (auto& area : info.areas) {
    endsAtAbort |= area.endsInNoReturnCall;
    endsInReturn |= area.endsInReturn;
  }
  EXPECT_TRUE(endsAtAbort);
  EXPECT_TRUE(endsInReturn);
}

TEST(ProcessMemory, CodeRangeIsTheExecutableSegment) {
  ProcessMemory memory;
  uint64_t start = 0, end = 0;
  uint64_t code = Address(reinterpret_cast<void*>(&CallsAbortWhenAsked));
  ASSERT_TRUE(memory.CodeRange(code, &start, &end));
  // The start is inclusive and the end exclusive.
  EXPECT_LE(start, code);
  EXPECT_GT(end, code);
  int local = 0;
  EXPECT_TRUE(memory.CodeRange(Address(&local), &start, &end));  // the stack's mapping
  EXPECT_FALSE(memory.CodeRange(0, &start, &end));
}

}  // namespace
}  // namespace vt::crash
