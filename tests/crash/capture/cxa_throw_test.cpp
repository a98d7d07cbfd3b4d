/*
 * Throws exceptions along known call paths and checks what the throw recorder kept about them. A
 * test catches the exception, turns its exception_ptr into the object's address with ThrownObject
 * and looks the record up by that address with FindThrowRecord. The addresses in the record are
 * then matched against the functions that are known to have been on the stack. Recording is a
 * switch shared by the tests, which the fixture turns on before a test and off after it.
 */
#include "crash/capture/cxa_throw.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "crash/core/stack_raw_list.h"
#include "throw_sites.h"

namespace vt::crash {
namespace {

using test::CallThrowDeep;
using test::InFunction;
using test::ThrowDeep;

class ThrowRecords : public ::testing::Test {
 protected:
  void SetUp() override { SetThrowRecording(true); }
  void TearDown() override { SetThrowRecording(false); }
};

TEST_F(ThrowRecords, AThrowIsRecordedWithItsSiteAndItsCallers) {
  ThrowRecord record;
  bool found = false;
  try {
    CallThrowDeep();
  } catch (const std::runtime_error&) {
    // The lookup runs inside the handler, while the exception object still exists and its address
    // can belong to no other exception.
    found = FindThrowRecord(ThrownObject(std::current_exception()), &record);
  }
  ASSERT_TRUE(found);
  EXPECT_TRUE(InFunction(record.address, &ThrowDeep));
  // The throw site is kept apart in address, so frames starts with the caller of the throwing
  // function, and a count of 2 means at least one more caller beyond it.
  ASSERT_GE(record.count, 2);
  EXPECT_TRUE(InFunction(record.frames[0], &CallThrowDeep));
}

// Code between that keeps no frame pointer breaks the frame chain off: what lies beyond is found
// in the stack, up to where a chain starts again.
TEST_F(ThrowRecords, AThrowThroughCodeWithoutAFramePointerKeepsTheCallersBeyondIt) {
  ThrowRecord record;
  bool found = false;
  try {
    test::CallAcrossABreak();
  } catch (const std::runtime_error&) {
    found = FindThrowRecord(ThrownObject(std::current_exception()), &record);
  }
  ASSERT_TRUE(found);
  bool beyond = false;
  for (int i = 0; i < record.count; ++i)
    beyond = beyond || InFunction(record.frames[i], &test::CallAcrossABreak);
  // The nearest caller has a fixed place, while the function beyond the break may turn up at any
  // index, as the number of frames between is not fixed.
  EXPECT_TRUE(InFunction(record.frames[0], &CallThrowDeep));
  EXPECT_TRUE(beyond);
}

// The library's throw helpers keep no frame pointer: their callers are found in the stack.
TEST_F(ThrowRecords, AThrowFromTheLibrarysHelpersKeepsTheCallersOfTheHelper) {
  const struct {
    const char* name;
    void (*outer)();
    void (*inner)();
  } cases[] = {
      {"std::__throw_runtime_error", &test::CallCallLibraryThrow, &test::CallLibraryThrow},
      {"vector::at", &test::CallCallVectorAt, &test::CallVectorAt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowRecord record;
    bool found = false;
    try {
      // The two helpers throw unrelated types, runtime_error and out_of_range, so the handler
      // below catches their common base.
      c.outer();
    } catch (const std::exception&) {
      found = FindThrowRecord(ThrownObject(std::current_exception()), &record);
    }
    ASSERT_TRUE(found);
    bool inner = false, outer = false;
    for (int i = 0; i < record.count; ++i) {
      inner = inner || InFunction(record.frames[i], c.inner);
      outer = outer || InFunction(record.frames[i], c.outer);
    }
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
  }
}

// A library that keeps no frame pointer lies between the program's frames: the callback it calls
// and the program's function that called the library are both in the record, in order, on the
// main thread and on a worker.
TEST_F(ThrowRecords, AThrowThroughALibraryThatCallsBackKeepsEveryFrameOfTheProgram) {
  // Turns a function pointer into a plain address, so that it can stand in one list with the
  // callback entries, which come as numbers.
  auto entry = [](void (*function)()) { return reinterpret_cast<uint64_t>(function); };
  const struct {
    const char* name;
    void (*outer)();
    std::vector<uint64_t> frames;  // the functions of the program, innermost first
    bool worker_only;
  } cases[] = {
      {"GLib's main loop",
       &test::CallCallThroughAMainLoop,
       {entry(&CallThrowDeep), test::IdleCallbackEntry(), entry(&test::CallThroughAMainLoop),
        entry(&test::CallCallThroughAMainLoop)},
       true},
      {"the C library's qsort",
       &test::CallCallThroughTheCLibrary,
       {entry(&CallThrowDeep), test::ComparisonEntry(),
        entry(&test::CallThroughTheCLibrary), entry(&test::CallCallThroughTheCLibrary)},
       false},
  };
  for (const auto& c : cases) {
    for (bool worker : {false, true}) {
      if (c.worker_only && !worker) continue;
      SCOPED_TRACE(std::string(c.name) + (worker ? " on a worker" : " on the main thread"));
      ThrowRecord record;
      bool found = false;
      auto run = [&] {
        try {
          c.outer();
        } catch (const std::runtime_error&) {
          found = FindThrowRecord(ThrownObject(std::current_exception()), &record);
        }
      };
      if (worker)
        std::thread(run).join();
      else
        run();
      ASSERT_TRUE(found);
      EXPECT_TRUE(InFunction(record.address, &ThrowDeep));
      // Walks the record once and moves on in the expected list at a match. Library frames in
      // between are passed over, but a wrong order or a missing function leaves next short of the
      // list's size, 4 in both cases.
      size_t next = 0;
      for (int i = 0; i < record.count && next < c.frames.size(); ++i)
        if (test::InFunctionAt(record.frames[i], c.frames[next])) ++next;
      EXPECT_EQ(next, c.frames.size()) << "the program's frames found, in order";
    }
  }
}

TEST_F(ThrowRecords, ThePreparedStackEndsWithTheThrowSite) {
  std::string prepared;
  try {
    CallThrowDeep();
  } catch (...) {
    ThrowRecord record;
    if (FindThrowRecord(ThrownObject(std::current_exception()), &record))
      prepared = PreparedThrowStack(record);
  }
  std::vector<RawStackEntry> entries;
  ASSERT_TRUE(DecodeRawStack(prepared, 8, &entries));
  ASSERT_GE(entries.size(), 3u);
  // The prepared stack runs the other way round from the record: the throw site is last and its
  // direct caller just before it.
  EXPECT_TRUE(InFunction(entries.back().address, &ThrowDeep));
  EXPECT_TRUE(InFunction(entries[entries.size() - 2].address, &CallThrowDeep));
}

TEST_F(ThrowRecords, AnExceptionPointerLeadsToTheThrownObject) {
  std::exception_ptr kept;
  try {
    throw std::logic_error("x");
  } catch (...) {
    kept = std::current_exception();
  }
  ThrowRecord record;
  EXPECT_TRUE(FindThrowRecord(ThrownObject(kept), &record));
  EXPECT_EQ(ThrownObject(std::exception_ptr()), nullptr);
}

TEST_F(ThrowRecords, AThreadKeepsOnlyItsLastFewThrows) {
  // Holding on to the exceptions keeps their memory in use. Otherwise a later throw could reuse
  // the first object's address, and the lookup for the first would find the later record.
  std::vector<std::exception_ptr> kept;
  // The loop runs once more than a thread has records, so exactly the first throw has to give way.
  for (int i = 0; i <= kThrowRecordsPerThread; ++i) {
    try {
      throw std::runtime_error("again");
    } catch (...) {
      kept.push_back(std::current_exception());
    }
  }
  ThrowRecord record;
  EXPECT_FALSE(FindThrowRecord(ThrownObject(kept.front()), &record));
  EXPECT_TRUE(FindThrowRecord(ThrownObject(kept.back()), &record));
}

TEST(ThrowRecordsOffThreaded, NothingIsRecordedWhileRecordingIsOff) {
  SetThrowRecording(false);
  // Starts as true, so the test passes only if the lookup really ran and found nothing.
  bool found = true;
  // A fresh thread: no record of an earlier throw can sit at the same address.
  std::thread([&] {
    ThrowRecord record;
    try {
      throw std::runtime_error("unrecorded");
    } catch (...) {
      found = FindThrowRecord(ThrownObject(std::current_exception()), &record);
    }
  }).join();
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace vt::crash
