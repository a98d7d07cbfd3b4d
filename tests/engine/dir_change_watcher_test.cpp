/*
 * Checks how the directory watcher turns raw change buffers into handler calls, and how its thread
 * starts, loses data and ends. A scripted source takes the place of the system: a test pushes
 * reads, the watcher parses them and calls the handler, and the test compares the calls recorded
 * under a mutex. The watch is set before Start, and tests that push reads first wait until the
 * watcher is watching.
 */
#include "engine/dir_change_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/watch/notify_buffer.h"
#include "platform/watch/scripted_source.h"

namespace vt::engine {
namespace {

struct Call {
  uint8_t action;
  std::u16string path;
  std::u16string new_path;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << int(c.action) << " '" << base::ToUtf8(c.path) << "' '" << base::ToUtf8(c.new_path)
            << "'";
}

std::vector<uint8_t> Entries(const std::vector<watch::ScriptEntry>& entries) {
  std::vector<uint8_t> bytes(4096);
  watch::NotifyWriter writer(bytes);
  for (const auto& e : entries) writer.Add(e.action, e.name);
  bytes.resize(writer.Bytes());
  return bytes;
}

// What the watcher's loop passes on for each read, pushed one at a time through a scripted source
// and applied before the next comes (read ends left out).
std::vector<Call> Run(const std::vector<std::vector<uint8_t>>& reads) {
  base::Dispatcher d;
  auto script = watch::ChangeScript::Make();
  TDirChangeWatcher w(script->Factory(), d);
  w.SetWatch(u"/mnt/v", true, kDefaultNotifyFilter);
  std::mutex m;
  std::condition_variable cv;
  std::vector<Call> calls;
  size_t ends = 0;
  w.SetHandler([&](TDirChangeWatcher*, uint8_t a, const base::String& p, const base::String& n) {
    std::lock_guard g(m);
    if (a == kDirReadEnd)
      ++ends;
    else
      calls.push_back({a, p, n});
    cv.notify_all();
  });
  w.Start();
  EXPECT_TRUE(w.WaitUntilWatching(10000));
  for (size_t i = 0; i < reads.size(); ++i) {
    script->PushBytes(reads[i]);
    std::unique_lock g(m);
    // The count starts at 0, so read i is done when it reaches i + 1. Waiting here keeps two reads
    // from being handed on together under one read end, which would leave the count short.
    EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return ends > i; }));
  }
  std::lock_guard g(m);
  return calls;
}

// An empty vector becomes one read with no bytes, not a run without reads.
std::vector<Call> Parse(const std::vector<uint8_t>& bytes) {
  return Run({bytes});
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  std::memcpy(&b[at], &v, 4);
}

TEST(TDirChangeWatcherThreaded, TurnsEntriesIntoHandlerCalls) {
  struct Case {
    const char* what;
    std::vector<watch::ScriptEntry> entries;
    std::vector<Call> calls;
  };
  // Source actions 1 to 3 reach the handler as 0 to 2. The old name (4) and the new name (5) join
  // into one call 3 with both paths, and the unknown 9 is dropped. A folder change keeps its 6.
  const Case cases[] = {
      {"each action",
       {{1, u"a/new.txt"}, {2, u"old.txt"}, {3, u"b"}, {4, u"x"}, {5, u"y"}, {9, u"odd"}},
       {{0, u"/mnt/v/a/new.txt", u""},
        {1, u"/mnt/v/old.txt", u""},
        {2, u"/mnt/v/b", u""},
        {3, u"/mnt/v/x", u"/mnt/v/y"}}},
      {"a new name without its old one", {{5, u"y"}}, {{3, u"", u"/mnt/v/y"}}},
      {"blanks trimmed, a blank name is no path",
       {{1, u" a.txt "}, {2, u"  "}},
       {{0, u"/mnt/v/a.txt", u""}, {1, u"", u""}}},
      {"trash additions skipped alone",
       {{1, u"$RECYCLE.BIN/S-1/x"}, {1, u"kept"}, {1, u".Trash-0/files/y"}, {2, u".Trash-0/z"}},
       {{0, u"/mnt/v/kept", u""}, {1, u"/mnt/v/.Trash-0/z", u""}}},
      {"a folder changed, in its place; the root for a blank name",
       {{4, u"b"}, {5, u"a/b"}, {6, u"a"}, {6, u""}, {2, u"c"}},
       {{3, u"/mnt/v/b", u"/mnt/v/a/b"},
        {6, u"/mnt/v/a", u""},
        {6, u"/mnt/v/", u""},
        {1, u"/mnt/v/c", u""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(Entries(c.entries)), c.calls) << c.what;
}

// A read of entries that name nothing reports nothing; a read without bytes is the source's
// word that changes were lost.
TEST(TDirChangeWatcherThreaded, AReadOfBlankEntriesReportsNothingAndAnEmptyOneALoss) {
  EXPECT_TRUE(Parse(std::vector<uint8_t>(2048, 0)).empty());
  EXPECT_EQ(Parse({}), (std::vector<Call>{{kDirLost, u"", u""}}));
}

// Offsets and lengths come from outside: none may lead the walk out of the buffer.
TEST(TDirChangeWatcherThreaded, EntriesThatLeaveTheBufferEndTheWalk) {
  std::vector<uint8_t> two = Entries({{1, u"a"}, {1, u"b"}});
  const Call first{0, u"/mnt/v/a", u""};

  // An entry holds the distance to the next one at offset 0 and its name length in bytes at 8. A
  // name of 4096 bytes leaves the buffer, so the walk stops at the first entry and the sound
  // second one is not reported either.
  std::vector<uint8_t> long_name = two;
  Put32(long_name, 8, 4096);
  EXPECT_TRUE(Parse(long_name).empty());

  // Names are UTF-16, so a length of one byte is half a unit.
  std::vector<uint8_t> odd_length = two;
  Put32(odd_length, 8, 1);
  EXPECT_TRUE(Parse(odd_length).empty());

  // The first entry is whole and is still reported before its bad offset ends the walk.
  std::vector<uint8_t> far_next = two;
  Put32(far_next, 0, 4096);
  EXPECT_EQ(Parse(far_next), std::vector<Call>{first});

  std::vector<uint8_t> short_next = two;
  Put32(short_next, 0, 4);  // would land inside the first entry
  EXPECT_EQ(Parse(short_next), std::vector<Call>{first});

  // 13 bytes are the 12-byte header and half of the 2-byte name.
  std::vector<uint8_t> truncated(two.begin(), two.begin() + 13);
  EXPECT_TRUE(Parse(truncated).empty());
}

TEST(TDirChangeWatcher, SetWatchAddsTheTrailingDelimiter) {
  // The watcher is not started here, so it needs no source and a null factory will do.
  TDirChangeWatcher w(nullptr);
  w.SetWatch(u"/mnt/v", true, 0x43);
  EXPECT_EQ(w.Root(), u"/mnt/v/");
  w.SetWatch(u"/mnt/v/", true, 0x43);
  EXPECT_EQ(w.Root(), u"/mnt/v/");
}

TEST(TDirChangeWatcherThreaded, ARootThatCannotBeWatchedEndsTheThread) {
  base::Dispatcher d;
  auto script = watch::ChangeScript::Make();
  TDirChangeWatcher w(script->Factory(true), d);
  w.SetWatch(u"/mnt/v", true, 0x43);
  w.Start();
  EXPECT_FALSE(w.WaitUntilWatching(10000));
  // Returns once the thread has ended; a loop that went on would hang the test here.
  w.WaitFor();
  EXPECT_EQ(script->Root(), "/mnt/v");
}

TEST(TDirChangeWatcherThreaded, AFailingReadEndsTheLoop) {
  base::Dispatcher d;
  auto script = watch::ChangeScript::Make();
  TDirChangeWatcher w(script->Factory(), d);
  w.SetWatch(u"/mnt/v", true, 0x43);
  w.Start();
  ASSERT_TRUE(w.WaitUntilWatching(10000));
  script->Fail();
  w.WaitFor();
  EXPECT_TRUE(script->WaitUntilClosed(10000));
}

// Terminate wakes the blocked read; destroying the watcher stops and joins it.
TEST(TDirChangeWatcherThreaded, DestroyingARunningWatcherStopsIt) {
  base::Dispatcher d;
  auto script = watch::ChangeScript::Make();
  {
    TDirChangeWatcher w(script->Factory(), d);
    w.SetWatch(u"/mnt/v", true, 0x43);
    w.Start();
    ASSERT_TRUE(w.WaitUntilWatching(10000));
  }
  // No time is allowed: the source must already be closed when the destructor returns, so the
  // thread cannot be left running behind it.
  EXPECT_TRUE(script->WaitUntilClosed(0));
}

// The source is read on while the handler is busy; what finds the watcher's queue full is lost,
// and said so once, as is what the source itself lost. The reads that waited are handed on
// together, with one read end.
TEST(TDirChangeWatcherThreaded, ReadsGoOnWhileTheHandlerIsBusyAndAFullQueueIsALoss) {
  base::Dispatcher d;
  auto script = watch::ChangeScript::Make();
  TDirChangeWatcher w(script->Factory(), d);
  w.SetWatch(u"/mnt/v", true, 0x43);
  const std::u16string name(40, u'n');  // 92 bytes a read: two fit in the queue
  w.SetQueueLimit(200);
  std::mutex m;
  std::vector<Call> calls;
  base::Event busy, release;
  w.SetHandler([&](TDirChangeWatcher*, uint8_t a, const base::String& p, const base::String& n) {
    busy.Set();
    release.WaitFor(10000);
    std::lock_guard g(m);
    calls.push_back({a, p, n});
  });
  w.Start();
  ASSERT_TRUE(w.WaitUntilWatching(10000));
  script->PushRead({{watch::kAdded, u"first"}});
  // The handler must be inside its first call before more is pushed; otherwise some of the six
  // reads could be handed on together with the first and the expected groups would change.
  ASSERT_EQ(busy.WaitFor(10000), base::WaitResult::Signaled);
  for (int i = 0; i < 6; ++i) script->PushRead({{watch::kAdded, name + base::IntToStr(i)}});
  // All six must be taken from the source while the handler is still held: 0 and 1 fit in the
  // queue, 2 to 5 are lost and give a single kDirLost. Released earlier, the queue could empty and
  // let more through.
  EXPECT_TRUE(script->WaitUntilDrained(10000));
  // Gives up silently after ten seconds; the comparison at the end then shows which calls are
  // missing.
  auto wait_for = [&](size_t count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard g(m);
        if (calls.size() >= count || std::chrono::steady_clock::now() > end) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  release.Set();
  // Seven calls are the first change, the two queued ones and the loss, with three read ends.
  // Waiting for them keeps the source's own loss from running into the one before.
  wait_for(7);
  script->PushOverflow();
  script->PushRead({{watch::kRemoved, u"last"}});
  const std::u16string root = u"/mnt/v/";
  const std::vector<Call> want = {{kDirAdded, root + u"first", u""},
                                  {kDirReadEnd, u"", u""},
                                  // The reads queued behind the busy one go on together.
                                  {kDirAdded, root + name + u"0", u""},
                                  {kDirAdded, root + name + u"1", u""},
                                  {kDirReadEnd, u"", u""},
                                  {kDirLost, u"", u""},
                                  {kDirReadEnd, u"", u""},
                                  {kDirLost, u"", u""},
                                  {kDirReadEnd, u"", u""},
                                  {kDirRemoved, root + u"last", u""},
                                  {kDirReadEnd, u"", u""}};
  wait_for(want.size());
  std::lock_guard g(m);
  EXPECT_EQ(calls, want);
}

}  // namespace
}  // namespace vt::engine
