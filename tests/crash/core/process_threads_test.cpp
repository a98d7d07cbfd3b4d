#include "crash/core/process_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "crash/core/thread_names.h"

namespace vt::crash {
namespace {

TEST(ProcessThreads, ListsThisThreadAndReadsItsStack) {
  ProcessThreads threads;
  const uint32_t self = CurrentThreadId();
  bool found = false;
  for (const ThreadInfo& t : threads.Threads()) found = found || t.id == self;
  EXPECT_TRUE(found);
  EXPECT_TRUE(threads.CanRead(self));
  EXPECT_EQ(threads.MainThreadId(), uint32_t(getpid()));
  int local = 0x5a5a5a5a;
  const std::string bytes = threads.ReadStack(reinterpret_cast<uint64_t>(&local), 320);
  ASSERT_EQ(bytes.size(), 320u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x5a\x5a\x5a\x5a", 4));
  EXPECT_EQ(threads.ReadStack(0, 16), "");
}

TEST(ProcessThreads, DisassemblesTheFunctionOfALocation) {
  ProcessThreads threads;
  const auto location = reinterpret_cast<uint64_t>(&getpid);
  const std::string listing = threads.Disassembly(location, location, 0);
  EXPECT_NE(listing.find("ret"), std::string::npos) << listing;
}

}  // namespace
}  // namespace vt::crash
