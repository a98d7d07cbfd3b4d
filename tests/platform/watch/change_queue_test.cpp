/*
 * Puts changes into a queue by hand and decodes what each fill of a buffer gives back. Together
 * the tests fix how entries are grouped into reads, what a reader sees where changes were lost,
 * which repeats merge, and how paths without a UTF-16 name are reported.
 */
#include "platform/watch/change_queue.h"

#include <gtest/gtest.h>

#include <array>

#include "watch_support.h"

namespace vt::watch {
namespace {

// Does one fill and decodes it. `result` is for tests that must tell an empty read from another
// status, which the entries alone do not show.
std::vector<ScriptEntry> Take(ChangeQueue& q, size_t buffer_size, ReadResult* result = nullptr) {
  std::vector<uint8_t> buffer(buffer_size);
  ReadResult r = q.Fill(buffer);
  if (result) *result = r;
  return Decode(buffer.data(), r.bytes);
}

TEST(ChangeQueue, ARenameNeverSplitsAcrossReads) {
  ChangeQueue q;
  q.Add(kAdded, u"aaaa");                 // 20 bytes
  q.AddRename(u"old-name", u"new-name");  // 28 + 28 bytes
  // An entry is a 12-byte header and two bytes per UTF-16 unit. 20 + 28 would fit in 60, but the
  // whole rename needs 76, so both halves wait for the second read, where they take 56.
  std::vector<ScriptEntry> first = Take(q, 60);
  EXPECT_EQ(first, (std::vector<ScriptEntry>{{kAdded, u"aaaa"}}));
  std::vector<ScriptEntry> second = Take(q, 60);
  EXPECT_EQ(second, (std::vector<ScriptEntry>{{kRenamedOldName, u"old-name"},
                                              {kRenamedNewName, u"new-name"}}));
  EXPECT_TRUE(q.Empty());
}

TEST(ChangeQueue, LostChangesGiveAnEmptyReadInTheirPlace) {
  ChangeQueue q;
  q.Add(kAdded, u"before");
  q.AddOverflow();
  q.AddOverflow();
  q.Add(kAdded, u"after");
  q.Add(kAdded, std::u16string(100, u'x'));  // can never fit in 64 bytes
  q.Add(kRemoved, u"last");
  ReadResult r;
  EXPECT_EQ(Take(q, 64, &r), (std::vector<ScriptEntry>{{kAdded, u"before"}}));
  // The two overflows in a row give one empty read. Its status is still kData, so zero bytes are
  // the reader's only sign that it has to scan again.
  EXPECT_EQ(Take(q, 64, &r).size(), 0u);
  EXPECT_EQ(r.status, ReadResult::kData);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(Take(q, 64), (std::vector<ScriptEntry>{{kAdded, u"after"}}));
  // The name of 100 units needs 212 bytes, so it is given up as a lost change in its own place,
  // and the entry behind it still comes.
  EXPECT_EQ(Take(q, 64, &r).size(), 0u);
  EXPECT_EQ(Take(q, 64), (std::vector<ScriptEntry>{{kRemoved, u"last"}}));
}

TEST(ChangeQueue, ARunOfWritesToOneFileIsOneEntry) {
  ChangeQueue q;
  for (int i = 0; i < 5; ++i) q.Add(kModified, u"f");
  q.Add(kModified, u"g");
  q.Add(kModified, u"f");
  // Only neighbours merge: the last write to f stays apart because g came between.
  EXPECT_EQ(Take(q, 2048),
            (std::vector<ScriptEntry>{{kModified, u"f"}, {kModified, u"g"}, {kModified, u"f"}}));
}

}  // namespace
}  // namespace vt::watch

namespace vt::watch {
namespace {

// A path whose bytes no UTF-16 name gives is never named by a near name: the nearest folder above
// it that has a name is read again instead, once for a run of such changes.
TEST(ChangeQueue, PathsWithoutANameTurnIntoTheirFolder) {
  const std::u16string d800(1, char16_t(0xD800));
  ChangeQueue q;
  // The three bytes are the lone surrogate D800 in UTF-8 style, which a UTF-16 name can hold. The
  // literal is split because "a" would otherwise count as a hex digit of the escape.
  q.AddPath(kAdded, "\xED\xA0\x80" "a");
  q.AddPath(kAdded, "a/b\xFF/c/x");
  q.AddPath(kRemoved, "a/b\xFF/y");
  // Nothing named lies above this entry but the watched folder itself, which is the empty name.
  q.AddPath(kRemoved, "\xFF");
  // A surrogate pair written as two three-byte halves would read as the name of a different,
  // four-byte path, so it counts as nameless. The old half becomes a removal, and the change of d
  // merges with the one from the next rename.
  q.AddRenamePaths("ok", "d/\xED\xA0\x80\xED\xB0\x80");
  q.AddRenamePaths("d/\xC0\xAF", "d/ok");
  q.AddRenamePaths("d/\xED\xA0\x80", "e/\xED\xA0\x81");
  EXPECT_EQ(Take(q, 4096), (std::vector<ScriptEntry>{
                               {kAdded, d800 + u"a"},
                               {kFolderChanged, u"a"},
                               {kFolderChanged, u""},
                               {kRemoved, u"ok"},
                               {kFolderChanged, u"d"},
                               {kAdded, u"d/ok"},
                               {kRenamedOldName, u"d/" + d800},
                               {kRenamedNewName, u"e/" + std::u16string(1, char16_t(0xD801))},
                           }));
}

}  // namespace
}  // namespace vt::watch
