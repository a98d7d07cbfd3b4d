/*
 * Checks the two list types an exception report carries, named fields and file attachments, by
 * editing them and comparing the resulting contents. The field tests attach a recording parent
 * that writes each update bracket and change notice into a string, so both the final list and the
 * number of notices can be compared. A field list ignores writes until AcceptData has been called,
 * so that call comes before the edits a test wants to keep. The attachment test covers derived
 * names, lookup bounds, deletion and the independence of a clone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "crash/core/qe_attachments.h"
#include "crash/core/qe_fields.h"

namespace vt::crash {
namespace {

// Records the update brackets and change notices of an exception object.
class RecordingException : public FieldsExceptionParent {
 public:
  void BeginUpdate() override { log += '('; }
  void EndUpdate() override { log += ')'; }
  void ReportDataChanged() override { log += '!'; }
  // Begin, end and change share one string so that their order and nesting show: a single change
  // inside two brackets reads "((!))".
  std::string log;
};

// Flattens the list to name=content pairs in list order, joined by bars. Contents are fetched by
// name, so this also exercises the lookup; an empty list gives an empty string.
std::u16string Listed(TIQEFields& f) {
  std::u16string out;
  for (int i = 0; i < f.ItemCount(); ++i)
    out += (i ? u"|" : u"") + f.Items(i) + u"=" + f.Contents(f.Items(i));
  return out;
}

// One edit and its outcome: act runs on the prepared list, listed is the expected result in the
// form Listed returns, and changes is the expected number of change notices, zero for an edit that
// has no effect.
struct FieldsCase {
  const char* what;
  std::function<void(TIQEFields&)> act;
  std::u16string listed;
  int changes;
};

// Each case starts from A=1|B=2|C=3, accepting data, with no add index.
TEST(QEFields, EdgeCases) {
  // Names are unique regardless of case, so inserting a known name moves its entry and takes over
  // the new spelling. The index counts positions before the move: Insert(3, A) on A|B|C ends as
  // B|C|A, with A last at index 2. Indexes outside the list are clamped to its ends for inserts,
  // but make deletes and renames do nothing.
  const FieldsCase cases[] = {
      {"blank content deletes", [](TIQEFields& f) { f.SetContents(u"b", u"  \t "); }, u"A=1|C=3",
       1},
      {"content is trimmed", [](TIQEFields& f) { f.SetContents(u"D", u" 4 "); }, u"A=1|B=2|C=3|D=4",
       1},
      {"same pair changes nothing", [](TIQEFields& f) { f.SetContents(u"B", u"2 "); },
       u"A=1|B=2|C=3", 0},
      {"another case renames", [](TIQEFields& f) { f.SetContents(u"b", u"2"); }, u"A=1|b=2|C=3", 1},
      {"rename by case only", [](TIQEFields& f) { f.SetItems(1, u"b"); }, u"A=1|b=2|C=3", 1},
      {"rename onto another name", [](TIQEFields& f) { f.SetItems(1, u"c"); }, u"A=1|B=2|C=3", 0},
      {"rename out of range", [](TIQEFields& f) { f.SetItems(3, u"X"); }, u"A=1|B=2|C=3", 0},
      {"insert moves forward", [](TIQEFields& f) { f.Insert(0, u"c", u"3"); }, u"c=3|A=1|B=2", 1},
      {"insert moves back", [](TIQEFields& f) { f.Insert(3, u"A", u"1"); }, u"B=2|C=3|A=1", 1},
      {"insert in place", [](TIQEFields& f) { f.Insert(1, u"B", u"2"); }, u"A=1|B=2|C=3", 0},
      {"insert beyond the end", [](TIQEFields& f) { f.Insert(99, u"D", u"4"); }, u"A=1|B=2|C=3|D=4",
       1},
      {"insert before the front", [](TIQEFields& f) { f.Insert(-5, u"D", u"4"); },
       u"D=4|A=1|B=2|C=3", 1},
      {"insert blank", [](TIQEFields& f) { f.Insert(0, u"D", u" "); }, u"A=1|B=2|C=3", 0},
      {"delete by name ignores case", [](TIQEFields& f) { f.Delete(u"a"); }, u"B=2|C=3", 1},
      {"delete out of range",
       [](TIQEFields& f) {
         // With three entries the last index is 2, so 3 and -1 test the nearest invalid index on
         // either side.
         f.Delete(3);
         f.Delete(-1);
       },
       u"A=1|B=2|C=3", 0},
      {"add index places new names",
       [](TIQEFields& f) {
         f.SetAddIndex(1);
         f.Add(u"D", u"4");
       },
       u"A=1|D=4|B=2|C=3", 1},
  };
  for (const FieldsCase& c : cases) {
    SCOPED_TRACE(c.what);
    TIQEFields f;
    f.AcceptData();
    // The entries go in before the parent is attached, so these three adds leave no mark in the
    // log and only the case's own edit is counted.
    for (auto [n, v] : {std::pair{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}}) f.Add(n, v);
    RecordingException exception;
    f.SetExceptionParent(&exception);
    c.act(f);
    EXPECT_EQ(Listed(f), c.listed);
    // Only the notices are counted here; the brackets around them are left to the lock test.
    EXPECT_EQ(std::count(exception.log.begin(), exception.log.end(), '!'), c.changes);
    // Locals are destroyed in reverse order, so the recorder goes before the list. Detaching it
    // first keeps the list from holding a pointer to a dead parent.
    f.ClearExceptionParent();
  }
}

TEST(QEFields, LookupsIgnoreCaseAndOutOfRangeReadsAreEmpty) {
  TIQEFields f;
  f.AcceptData();
  f.Add(u"Name", u"x");
  EXPECT_EQ(f.FindItem(u"NAME"), 0);
  EXPECT_EQ(f.FindItem(u"other"), -1);
  EXPECT_EQ(f.Items(1), u"");
  EXPECT_EQ(f.Items(-1), u"");
  EXPECT_EQ(f.Contents(u"other"), u"");
}

TEST(QEFields, WritesBeforeAcceptDataAreIgnored) {
  TIQEFields f;
  f.SetContents(u"A", u"1");
  f.Insert(0, u"B", u"2");
  EXPECT_EQ(f.ItemCount(), 0);
  f.AcceptData();
  f.SetContents(u"A", u"1");
  EXPECT_EQ(f.ItemCount(), 1);
}

TEST(QEFields, TheAddIndexFollowsInsertsAndDeletes) {
  TIQEFields f;
  f.AcceptData();
  f.Add(u"A", u"1");
  f.Add(u"B", u"2");
  f.SetAddIndex(2);
  f.Insert(0, u"First", u"0");  // add index 3
  f.Delete(0);                  // add index 2
  // The index is back at 2, the end of the two remaining entries, so the new field must land
  // behind B rather than between A and B.
  f.Add(u"New", u"n");
  EXPECT_EQ(Listed(f), u"A=1|B=2|New=n");
}

TEST(QEFields, LockNestsInsideTheExceptionsUpdateBracket) {
  TIQEFields f;
  f.AcceptData();
  RecordingException exception;
  f.SetExceptionParent(&exception);
  f.Lock();
  f.Add(u"A", u"1");
  f.Unlock();
  EXPECT_EQ(exception.log, "((!))");  // one bracket for the outer lock, one for the add
  std::shared_ptr<TIQEFields> copy = f.Clone();
  EXPECT_EQ(Listed(*copy), u"A=1");
  // Adding to the clone must leave the source list with its single entry.
  copy->Add(u"B", u"2");
  EXPECT_EQ(f.ItemCount(), 1);
}

TEST(QEAttachments, DefaultsAndEdgeCases) {
  std::shared_ptr<TIQEAttachments> a = CreateQEAttachments();
  // An empty source file is not accepted, which is why four calls to Add leave three items.
  a->Add(u"");
  a->Add(u"/var/tmp/log.txt");
  a->Add(u"/x/archive.tar.gz", u"", u"all.zip");
  a->Add(u"noext", u"sent", u"", u"field");
  ASSERT_EQ(a->ItemCount(), 3);
  AttachmentItem item;
  ASSERT_TRUE(a->GetItem(0, item));
  EXPECT_EQ(item.send_as_name, u"log.txt");
  EXPECT_EQ(item.field_name, u"log");
  ASSERT_TRUE(a->GetItem(1, item));
  // Only the last extension is cut off for the default field name: archive.tar.gz gives
  // archive.tar.
  EXPECT_EQ(item.field_name, u"archive.tar");
  EXPECT_EQ(item.zip_name, u"all.zip");
  ASSERT_TRUE(a->GetItem(2, item));
  EXPECT_EQ(item.send_as_name, u"sent");
  EXPECT_EQ(item.field_name, u"field");
  EXPECT_FALSE(a->GetItem(3, item));
  EXPECT_FALSE(a->GetItem(-1, item));
  // The clone is taken before the deletion, so it must still hold three items after the source has
  // dropped to two.
  std::shared_ptr<TIQEAttachments> copy = a->Clone();
  EXPECT_FALSE(a->Delete(u"/nowhere"));
  EXPECT_TRUE(a->Delete(u"/VAR/TMP/LOG.TXT"));
  EXPECT_EQ(a->ItemCount(), 2);
  ASSERT_EQ(copy->ItemCount(), 3);
  ASSERT_TRUE(copy->GetItem(2, item));
  EXPECT_EQ(item.source_file, u"noext");
}

}  // namespace
}  // namespace vt::crash
