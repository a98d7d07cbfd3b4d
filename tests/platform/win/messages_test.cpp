/*
 * Drives the message layer through its public calls. A message sent on the main thread runs the
 * window procedure at once, while posted messages and sends from another thread wait for a turn of
 * the loop; modal loops run such turns until they are ended. Handlers passed to Popup or Make
 * return a value to answer a message and std::nullopt otherwise. The fixture's record, read
 * through Got and Sequence, shows what arrived since Clear. Timers are reached either by moving
 * the fake clock with AdvanceTime or by letting a loop wait for them.
 */
#include <atomic>
#include <thread>

#include "win_fixture.h"

namespace vt::win::testing {
namespace {

using WinMessages = WinTest;

TEST_F(WinMessages, SubclassingChainsToTheOldProcedure) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  auto calls = std::make_shared<std::vector<std::string>>();
  // The old procedure is known only once SetWindowProc returns, after the lambda has been built.
  // The shared slot lets the lambda find it later, and capturing it by value keeps it alive as
  // long as the procedure.
  auto old = std::make_shared<WNDPROC>();
  *old = SetWindowProc(h, [calls, old](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) {
      calls->push_back("sub");
      // Adding 1 to the old answer of 0 proves that the result travels back through both
      // procedures.
      return CallWindowProc(*old, w, m, wp, lp) + 1;
    }
    return CallWindowProc(*old, w, m, wp, lp);
  });
  Clear();
  EXPECT_EQ(SendMessage(h, WM_USER, 5, 0), 1);  // the original answers 0 (default)
  EXPECT_EQ(*calls, (std::vector<std::string>{"sub"}));
  EXPECT_EQ(Got({WM_USER}).size(), 1u);  // and the original saw it
}

TEST_F(WinMessages, PostedMessagesArriveInOrderOnTheLoop) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  Clear();
  for (int i = 0; i < 3; ++i) PostMessage(h, WM_USER, i, -i);
  // Posting only queues: nothing may reach the window before the loop turns.
  EXPECT_TRUE(Got({WM_USER}).empty());
  ProcessPendingMessages();
  auto got = Got({WM_USER});
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].wparam, WPARAM(i));
    // Negative values check that lparam keeps its sign on the way through the queue.
    EXPECT_EQ(got[i].lparam, -i);
  }
  DestroyWindow(h);
  // A destroyed handle is refused at the call, not queued and dropped later.
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

// A turn that ran queued work ends after the window system's events, so that a stream of
// posted work never runs two batches back to back: what a batch posts runs on the next turn.
TEST_F(WinMessages, ATurnRunsTheQueuedWorkOnce) {
  HWND h = Popup(Rect(0, 0, 10, 10), 0, nullptr,
                 [](HWND self, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                   // Each handled message posts its successor, 0 to 1 to 2, and then stops, so the
                   // chain needs three turns.
                   if (m == WM_USER && w < 2) PostMessage(self, WM_USER, w + 1, 0);
                   return std::nullopt;
                 });
  Clear();
  PostMessage(h, WM_USER, 0, 0);
  for (size_t turn = 1; turn <= 3; ++turn) {
    EXPECT_TRUE(PumpMessages(true));
    auto got = Got({WM_USER});
    // Turn n has delivered n messages in total, the newest with wparam n - 1. A turn that drained
    // the queue until empty would show all three after the first.
    ASSERT_EQ(got.size(), turn);
    EXPECT_EQ(got.back().wparam, WPARAM(turn - 1));
  }
}

// A turn with nothing to run waits for work and runs what came in the same turn.
TEST_F(WinMessages, AnIdleTurnWaitsAndRunsWhatCame) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  // Nothing is queued after Clear, so the turn below has just this timer to wait for.
  SetTimer(h, 1, 50);
  Clear();
  EXPECT_TRUE(PumpMessages(true));
  EXPECT_EQ(Got({WM_TIMER}).size(), 1u);
}

TEST_F(WinMessages, ThreadedSendWaitsForTheMainThreadAndGetsTheResult) {
  std::atomic<bool> on_main{false};
  std::thread::id main_id = std::this_thread::get_id();
  HWND h = Popup(Rect(0, 0, 10, 10), 0, nullptr,
                 [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                   if (m != WM_APP) return std::nullopt;
                   // Compared inside the handler, because the thread that runs the procedure is
                   // what matters, not the one that sent the message.
                   on_main = std::this_thread::get_id() == main_id;
                   return static_cast<LRESULT>(w * 2);
                 });
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Blocks the worker until the main thread has run the handler. The main thread must therefore
    // keep pumping; joining the worker first would leave both waiting for each other.
    result = SendMessage(h, WM_APP, 21, 0);
    // Set before the post, so that the loop woken by the post finds it true.
    done = true;
    PostMessage(h, WM_APP + 1, 0, 0);  // also wakes the loop that waits for `done`
  });
  while (!done) PumpMessages(true);
  worker.join();
  // The loop may have left as soon as `done` was set, with the last post still queued; this
  // delivers it.
  ProcessPendingMessages();
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(on_main.load());
  EXPECT_EQ(Got({WM_APP + 1}).size(), 1u);
}

TEST_F(WinMessages, ThreadedPostToADestroyedWindowIsDropped) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  std::thread worker([&] { PostMessage(h, WM_APP, 0, 0); });
  // Joining first makes sure the message was posted while the window was still alive, so what is
  // tested is a queued message that outlives its window.
  worker.join();
  DestroyWindow(h);
  Clear();
  ProcessPendingMessages();
  EXPECT_TRUE(Got({WM_APP}).empty());
}

TEST_F(WinMessages, TimersFireOnTheFakeClockAtTheirIntervals) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  SetTimer(h, 1, 100);
  SetTimer(h, 2, 250);
  Clear();
  // One short of the first interval, to show that a timer is not early.
  hb_->AdvanceTime(99);
  EXPECT_TRUE(Got({WM_TIMER}).empty());
  hb_->AdvanceTime(1);
  EXPECT_EQ(Got({WM_TIMER}).size(), 1u);
  hb_->AdvanceTime(400);  // to 500: timer 1 at 200..500, timer 2 at 250 and 500
  std::vector<WPARAM> ids;
  for (auto& r : Got({WM_TIMER})) ids.push_back(r.wparam);
  // The record still holds the tick at 100. In order of time: 100, 200, then timer 2 at 250, 300,
  // 400, and at 500 both, with timer 1 first.
  EXPECT_EQ(ids, (std::vector<WPARAM>{1, 1, 2, 1, 1, 1, 2}));
  KillTimer(h, 1);
  Clear();
  hb_->AdvanceTime(250);
  // Timer 2 last fired at 500, so moving 250 to 750 brings it exactly once; timer 1 would have
  // added two at 600 and 700.
  EXPECT_EQ(Got({WM_TIMER}).size(), 1u);
}

TEST_F(WinMessages, TimerIntervalHasWindowsMinimumAndResetRestartsIt) {
  HWND h = Popup(Rect(0, 0, 10, 10));
  SetTimer(h, 1, 1);
  Clear();
  // An interval of 1 is raised to 10: silent at 9, due at 10.
  hb_->AdvanceTime(9);
  EXPECT_TRUE(Got({WM_TIMER}).empty());
  hb_->AdvanceTime(1);
  EXPECT_EQ(Got({WM_TIMER}).size(), 1u);
  // The same window and id replace the running timer instead of adding a second one.
  SetTimer(h, 1, 100);
  hb_->AdvanceTime(90);
  SetTimer(h, 1, 100);  // restarts
  Clear();
  hb_->AdvanceTime(90);
  // 180 have passed since the first setting of 100, but only 90 since the restart, so nothing is
  // due.
  EXPECT_TRUE(Got({WM_TIMER}).empty());
}

TEST_F(WinMessages, TimerKilledByItsOwnHandlerDoesNotFireAgain) {
  int fired = 0;
  HWND h = Popup(Rect(0, 0, 10, 10), 0, nullptr,
                 [&](HWND self, UINT m, WPARAM id, LPARAM) -> std::optional<LRESULT> {
                   if (m == WM_TIMER) {
                     ++fired;
                     // Killing the timer while its own message is handled must hold: without it,
                     // 1000 at an interval of 20 would fire 50 times.
                     KillTimer(self, id);
                   }
                   return std::nullopt;
                 });
  SetTimer(h, 7, 20);
  hb_->AdvanceTime(1000);
  EXPECT_EQ(fired, 1);
  // With no window the passed id is not used; the layer picks one and returns it, and ticks go to
  // the callback.
  UINT_PTR id = SetTimer(nullptr, 0, 30, [&](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
  EXPECT_NE(id, 0u);
  hb_->AdvanceTime(90);
  // One from the window's timer plus three from the callback, at 30, 60 and 90.
  EXPECT_EQ(fired, 4);
  // The callback refers to the local `fired`, so the timer must be gone before the test returns.
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(WinMessages, TickCountFollowsTheFakeClock) {
  DWORD t0 = GetTickCount();
  hb_->AdvanceTime(1234);
  // The difference is unsigned, so it comes out right even if the counter wraps between the two
  // readings.
  EXPECT_EQ(GetTickCount() - t0, 1234u);
}

TEST_F(WinMessages, ModalLoopDisablesOtherWindowsUntilEnded) {
  HWND main = Popup(Rect(0, 0, 300, 300));
  HWND other = Popup(Rect(400, 0, 500, 100));
  HWND dialog = Make(WS_POPUP, 0, Rect(50, 50, 150, 150), main,
                     [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                       if (m == WM_TIMER) {
                         EXPECT_FALSE(IsWindowEnabled(main));
                         // A modal loop disables unrelated top-level windows as well, not just the
                         // dialog's owner.
                         EXPECT_FALSE(IsWindowEnabled(other));
                         EXPECT_EQ(GetActiveWindow(), self);
                         // A click on the disabled main window reaches nobody.
                         hb_->Click(250, 250);
                         EXPECT_EQ(GetActiveWindow(), self);
                         // The code given here becomes the return value of RunModalLoop.
                         EndModalLoop(self, 6);
                         return 0;
                       }
                       return std::nullopt;
                     });
  SetTimer(dialog, 1, 100);
  Clear();
  EXPECT_EQ(RunModalLoop(dialog), 6);
  // The point (250, 250) is inside the main window and outside the dialog, so the main window
  // would have got the click had it been enabled.
  EXPECT_TRUE(Sequence(main, {WM_LBUTTONDOWN}).empty());
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(other));
}

TEST_F(WinMessages, ModalLoopEndsWithCancelWhenTheWindowGoes) {
  HWND main = Popup(Rect(0, 0, 300, 300));
  HWND dialog = Make(WS_POPUP, 0, Rect(50, 50, 150, 150), main,
                     [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                       // The window goes without EndModalLoop being called; the loop must notice
                       // by itself and answer IDCANCEL.
                       if (m == WM_TIMER) DestroyWindow(self);
                       return std::nullopt;
                     });
  SetTimer(dialog, 1, 10);
  EXPECT_EQ(RunModalLoop(dialog), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(main));
  // Activation can return to the owner only because it was enabled again.
  EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(WinMessages, NestedModalLoopsUnwindInOrder) {
  HWND main = Popup(Rect(0, 0, 300, 300));
  // Declared ahead of the outer handler, which captures it by reference; it is filled in before
  // any timer can run that handler.
  HWND inner = nullptr;
  HWND outer = Make(WS_POPUP, 0, Rect(50, 50, 150, 150), main,
                    [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                      if (m == WM_TIMER) {
                        // The nested loop goes on dispatching timers. Left running, this one would
                        // enter the handler again and start another loop on the same window.
                        KillTimer(self, 1);
                        EXPECT_EQ(RunModalLoop(inner), 2);
                        // Ending the inner loop gives back what it disabled, so the outer dialog
                        // works again before its own loop ends.
                        EXPECT_TRUE(IsWindowEnabled(self));
                        EndModalLoop(self, 1);
                      }
                      return std::nullopt;
                    });
  inner = Make(WS_POPUP, 0, Rect(60, 60, 100, 100), outer,
               [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                 if (m == WM_TIMER) {
                   // The main window stays disabled while the inner loop runs inside the outer
                   // one.
                   EXPECT_FALSE(IsWindowEnabled(main));
                   EndModalLoop(self, 2);
                   ShowWindow(self, SW_HIDE);
                 }
                 return std::nullopt;
               });
  SetTimer(outer, 1, 10);
  SetTimer(inner, 1, 20);
  EXPECT_EQ(RunModalLoop(outer), 1);
}

TEST_F(WinMessages, QuitEndsTheLoopWithItsCode) {
  HWND h = Popup(Rect(0, 0, 10, 10), 0, nullptr,
                 [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                   if (m == WM_TIMER) PostQuitMessage(3);
                   return std::nullopt;
                 });
  SetTimer(h, 1, 50);
  EXPECT_EQ(RunMessageLoop(), 3);
}

TEST_F(WinMessages, ThreadMessagesReachOnlyTheHook) {
  std::vector<MSG> seen;
  SetPreDispatchHook([&](MSG& m) {
    seen.push_back(m);
    return false;
  });
  std::thread worker([] { PostThreadMessage(0xD94, 1, 2); });
  // Joined first, so that the message is queued before the pump below.
  worker.join();
  ProcessPendingMessages();
  ASSERT_EQ(seen.size(), 1u);
  // A thread message has no window, so no window procedure can receive it and the hook is the one
  // place to see it.
  EXPECT_EQ(seen[0].hwnd, nullptr);
  EXPECT_EQ(seen[0].message, 0xD94u);
  EXPECT_EQ(seen[0].lParam, 2);
  // The hook writes to a local vector and must be removed before that goes out of scope.
  SetPreDispatchHook(nullptr);
}

TEST_F(WinMessages, HeadlessLoopWithNothingToWaitForFails) {
  HWND main = Popup(Rect(0, 0, 10, 10));
  HWND dialog = Make(WS_POPUP, 0, Rect(0, 0, 10, 10));
  hb_->SetIdleWait(10);
  // No timer, input or post is pending, so nothing could ever end this loop; it throws instead of
  // hanging.
  EXPECT_THROW(RunModalLoop(dialog), WinError);
  // The way out through the exception must undo the same state as a normal end: windows enabled
  // and the dialog no longer marked as modal.
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_FALSE(InModalLoop(dialog));
}

}  // namespace
}  // namespace vt::win::testing
