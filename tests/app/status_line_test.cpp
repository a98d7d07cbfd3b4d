/*
 * Checks the coloured text runs the status line is built from, for indexing, unread or partly
 * followed volumes and finished searches. The wording comes from the process-wide language file,
 * so each test sets its path first.
 */
#include "app/status_line.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "base/temp_dir.h"

namespace vt::app {
namespace {

TEST(StatusLine, ShowsIndexingAndTheCountOfAFinishedSearch) {
  SetLanguageFilePath(u"");
  EXPECT_EQ(IndexingRuns(), (std::vector<TStatusRun>{{u"Creating index...", 0x383838, 8, false}}));
  EXPECT_EQ(IndexedRuns(),
            (std::vector<TStatusRun>{{u"Index Creating completed", 0x383838, 8, false}}));
  EXPECT_EQ(IndexedRuns({u"/media/a/", u"sdb1:/"}),
            (std::vector<TStatusRun>{
                {u"Index Creating completed", 0x383838, 8, false},
                {u" - /media/a/, sdb1:/: could not be read completely", 0x0000C0, 8, false}}));
  // The count is a run of its own between the two halves of the sentence, so it can have its own
  // colour and size.
  EXPECT_EQ(FinishedRuns(1234),
            (std::vector<TStatusRun>{{u"The search has been finished. ", 0x383838, 8, false},
                                     {u"1234", 0xE7A20D, 11, true},
                                     {u" files/folders found. ", 0x383838, 8, false}}));
}

TEST(StatusLine, SaysWhichVolumeIsFollowedOnlyInPartAndWhatRaisesTheLimit) {
  SetLanguageFilePath(u"");
  std::vector<TStatusRun> runs;
  AppendFollowedInPartRun(runs, u"/media/big/", 31);
  EXPECT_EQ(runs, (std::vector<TStatusRun>{
                      {u" - /media/big/: 31 folders are not followed (raise "
                       u"fs.inotify.max_user_watches)",
                       0x0000C0, 8, false}}));
}

TEST(StatusLine, IsEmptyForATranslationWithoutACount) {
  test::TempDir dir;
  // The translated sentence has no place for the count, so no runs come back rather than a
  // sentence without its number.
  dir.Write("lang.ini", "[FastFind]\nSearchFinish=Fertig.\n");
  SetLanguageFilePath(dir.UPath("lang.ini"));
  ReloadLanguageFile();
  EXPECT_TRUE(FinishedRuns(3).empty());
  // Later tests would otherwise keep the German text.
  SetLanguageFilePath(u"");
  ReloadLanguageFile();
}

}  // namespace
}  // namespace vt::app
