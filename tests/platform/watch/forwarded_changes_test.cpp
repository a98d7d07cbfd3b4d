#include "platform/watch/forwarded_changes.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "watch_support.h"

namespace vt::watch {
namespace {

using Entries = std::vector<ScriptEntry>;

struct Forwarding : ::testing::Test {
  void SetUp() override { ResetForwarding(); }
  void TearDown() override { ResetForwarding(); }

  static ReadResult ReadOnce(ChangeSource& s, Entries& out) {
    std::array<uint8_t, 4096> buffer;
    ReadResult r = s.Read(buffer);
    out = r.status == ReadResult::kData ? Decode(buffer.data(), r.bytes) : Entries{};
    return r;
  }
};

// Changes that no one reads do not pile up: past a bound they give way to one overflow, which
// has the reader scan again, and what comes after it is kept.
TEST_F(Forwarding, WhatWaitsIsBoundedAndOverflowsIntoARescan) {
  ForwardWatching("/m");
  const std::u16string name(200, u'n');
  for (int i = 0; i < 100000; ++i)
    ForwardChange("/m", kAdded, name + base::FromUtf8(std::to_string(i)));
  ForwardChange("/m", kRemoved, u"last");
  std::unique_ptr<ChangeSource> s = OpenForwardedSource("/m");
  Entries got;
  bool overflowed = false;
  size_t entries = 0;
  for (;;) {
    ReadResult r = ReadOnce(*s, got);
    ASSERT_EQ(r.status, ReadResult::kData);
    if (r.bytes == 0) {
      overflowed = true;
      continue;
    }
    entries += got.size();
    if (got.back() == ScriptEntry{kRemoved, u"last"}) break;
  }
  EXPECT_TRUE(overflowed);
  EXPECT_LT(entries, 100000u);
}

TEST_F(Forwarding, OnlyARootTheHelperWatchesGetsASource) {
  ForwardWatching("/media/usb");
  EXPECT_TRUE(OpenForwardedSource("/media/usb"));
  EXPECT_FALSE(OpenForwardedSource("/media/other"));
  EXPECT_FALSE(OpenForwardedSource("/media/usb/Photos"));
}

// Changes come out in order, a rename's halves together; a lost stretch reads as an empty read.
TEST_F(Forwarding, ChangesReadBackAsTheSourceEntries) {
  ForwardWatching("/m");
  std::unique_ptr<ChangeSource> s = OpenForwardedSource("/m");
  ForwardChange("/m", kAdded, u"a/new.txt");
  ForwardChange("/m", kRenamedOldName, u"old");
  ForwardChange("/m", kRenamedNewName, u"b/new");
  ForwardChange("/m", kRenamedNewName, u"unpaired");  // a second half alone names nothing
  ForwardChange("/m", 99, u"unknown action");
  ForwardChange("/elsewhere", kAdded, u"x");
  ForwardOverflow("/m");
  ForwardChange("/m", kRemoved, u"gone");
  Entries got;
  ASSERT_EQ(ReadOnce(*s, got).status, ReadResult::kData);
  EXPECT_EQ(
      got,
      (Entries{{kAdded, u"a/new.txt"}, {kRenamedOldName, u"old"}, {kRenamedNewName, u"b/new"}}));
  ReadResult lost = ReadOnce(*s, got);
  EXPECT_EQ(lost.status, ReadResult::kData);
  EXPECT_EQ(lost.bytes, 0u);
  ASSERT_EQ(ReadOnce(*s, got).status, ReadResult::kData);
  EXPECT_EQ(got, (Entries{{kRemoved, u"gone"}}));
}

// A rename half whose name has no UTF-16 form comes as its folder's change: the other half still
// says that its entry went, or came.
TEST_F(Forwarding, ARenameHalfWithoutANameLeavesTheOtherHalfAlone) {
  ForwardWatching("/m");
  std::unique_ptr<ChangeSource> s = OpenForwardedSource("/m");
  ForwardChange("/m", kFolderChanged, u"d");
  ForwardChange("/m", kRenamedNewName, u"e/came");
  ForwardChange("/m", kRenamedOldName, u"went");
  ForwardChange("/m", kFolderChanged, u"e");
  Entries got;
  ASSERT_EQ(ReadOnce(*s, got).status, ReadResult::kData);
  EXPECT_EQ(got, (Entries{{kFolderChanged, u"d"},
                          {kAdded, u"e/came"},
                          {kRemoved, u"went"},
                          {kFolderChanged, u"e"}}));
}

// A reader waiting for changes is woken by one, by Wake, and fails for good once the helper has
// gone.
TEST_F(Forwarding, AWaitingReadEndsWithAChangeAWakeOrTheHelpersEnd) {
  ForwardWatching("/m");
  std::unique_ptr<ChangeSource> s = OpenForwardedSource("/m");
  Entries got;
  std::thread later([] { ForwardChange("/m", kModified, u"f"); });
  ASSERT_EQ(ReadOnce(*s, got).status, ReadResult::kData);
  later.join();
  EXPECT_EQ(got, (Entries{{kModified, u"f"}}));
  s->Wake();
  EXPECT_EQ(ReadOnce(*s, got).status, ReadResult::kWoken);
  std::thread end([] { EndForwarding(); });
  EXPECT_EQ(ReadOnce(*s, got).status, ReadResult::kFailed);
  end.join();
  EXPECT_FALSE(OpenForwardedSource("/m"));
}

}  // namespace
}  // namespace vt::watch
