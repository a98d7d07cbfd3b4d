#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "crash/ui/progress_areas.h"
#include "crash/ui/progress_slot.h"

namespace vt::crash {
namespace {

TEST(ProgressAreas, WeightedAreasGiveTheOverallShare) {
  ProgressAreas p;
  p.AppendArea(u"preparing", 1000);
  p.AppendArea(u"", 3000);  // repeats the text before
  EXPECT_EQ(p.Areas()[1].text, u"preparing");
  EXPECT_EQ(p.Areas()[1].start, 1000u);
  p.NextArea();
  p.MoveTo(500);
  EXPECT_EQ(p.BarValue(), 625);
  p.MoveTo(333);  // (3000 × 333 / 1000 + 1000) × 1000 / 4000, truncated at each step
  EXPECT_EQ(p.BarValue(), 499);
  p.SelectArea(2);  // past the end: all done, the last text kept
  EXPECT_EQ(p.AreaIndex(), 1);
  EXPECT_EQ(p.PositionInArea(), 1000);
  EXPECT_EQ(p.BarValue(), 1000);
  EXPECT_EQ(p.CurrentText(), u"preparing");
}

TEST(ProgressAreas, SelectionRules) {
  ProgressAreas p;
  p.AppendArea(u"a", 10);
  p.AppendArea(u"b", 10);
  p.MoveTo(700);
  p.SelectArea(0);  // the current one: nothing changes
  EXPECT_EQ(p.PositionInArea(), 700);
  p.SelectArea(-1);
  p.SelectArea(3);
  EXPECT_EQ(p.AreaIndex(), 0);
  p.SelectArea(1);
  EXPECT_EQ(p.PositionInArea(), 0);
  EXPECT_EQ(p.CurrentText(), u"b");
  p.RemoveAllAreas();
  p.MoveTo(420);  // no total: the position itself
  EXPECT_EQ(p.BarValue(), 420);
}

// A family of places of this test alone, so that tests running at once do not meet.
std::string Family(const char* test) { return std::string("vt-test-") + test + "-" + std::to_string(getpid()); }

TEST(ProgressSlot, AlertsTakeTheNextFreePlaceAndGiveItBack) {
  std::vector<std::unique_ptr<ProgressSlot>> held;
  for (int j = 0; j < kProgressSlots; ++j) {
    held.push_back(std::make_unique<ProgressSlot>(Family("take")));
    EXPECT_EQ(held.back()->Claim(), j);
  }
  ProgressSlot extra(Family("take"));
  EXPECT_EQ(extra.Claim(), -1);
  held[3].reset();
  EXPECT_EQ(extra.Claim(), 3);
  EXPECT_EQ(extra.Claim(), 3);  // kept, not taken twice
}

TEST(ProgressSlot, APlaceHeldByAnEndedProcessIsFree) {
  const std::string family = Family("ended");
  const pid_t child = fork();
  if (child == 0) {
    ProgressSlot slot(family);
    _exit(slot.Claim() == 0 ? 0 : 1);  // ends without releasing
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ProgressSlot slot(family);
  EXPECT_EQ(slot.Claim(), 0);
}

// Another user binds the name of our first place before us: it stays ours to take, while a place
// one of our own processes holds is left to it.
TEST(ProgressSlot, ANameAnotherUserBoundDoesNotTakeOurPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  const std::string family = Family("squat");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t squatter = fork();
  if (squatter == 0) {
    close(ready[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    ProgressSlot first(family), second(family);
    const bool ok = first.Claim() == 0 && second.Claim() == 1;
    (void)!write(ready[1], ok ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'y');
  ProgressSlot own(family);
  EXPECT_EQ(own.Claim(), 0);
  int status = 0;
  const pid_t holder = fork();
  if (holder == 0) {
    ProgressSlot slot(family);
    _exit(slot.Claim() == 1 ? 0 : 1);  // held by the other user: free for us
  }
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  kill(squatter, SIGKILL);
  waitpid(squatter, &status, 0);
}

}  // namespace
}  // namespace vt::crash
