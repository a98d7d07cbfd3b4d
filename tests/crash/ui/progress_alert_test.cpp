/*
 * Checks the progress alert against a headless window backend: what its bar and text show, where
 * it stands on the screen and how it closes. Each test builds an alert under a family name
 * carrying the process id, displays it, then reads the result back through ordinary window calls.
 * The fixture installs the backend before each test and shuts the window system down afterwards,
 * so windows are made inside the test bodies.
 */
#include "crash/ui/progress_alert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/dispatcher.h"
#include "platform/win/controls/controls.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/win_constants.h"
#include "support/fixed_text_environment.h"

namespace vt::crash {
namespace {

using namespace vt::win;

class ProgressAlertTest : public ::testing::Test {
 protected:
  void SetUp() override { hb_ = &HeadlessBackend::Install(); }
  void TearDown() override {
    ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }
  // Places of this test alone.
  std::string Family() const { return "vt-test-alert-" + std::to_string(getpid()); }
  // Asks the bar control for its position by message, so the tests check what reached the control
  // and not a number kept by the alert.
  int Bar(const TIProgressAlert& a) {
    return static_cast<int>(SendMessage(a.Bar(), PBM_GETPOS, 0, 0));
  }

  HeadlessBackend* hb_ = nullptr;
};

TEST_F(ProgressAlertTest, TheBarShowsTheOverallShare) {
  TIProgressAlert alert(u"Sending", "QEIPLWAIT", Family());
  alert.AppendArea(u"preparing the report", 1000);
  alert.AppendArea(u"sending the report", 3000);
  EXPECT_TRUE(alert.Display(nullptr, false));
  EXPECT_FALSE(alert.Display(nullptr, false));
  EXPECT_EQ(GetWindowText(alert.Text()), u"preparing the report");
  alert.NextArea();
  alert.MoveTo(500);
  // The first area is done and the second half done: (1000 + 3000 × 500 / 1000) × 1000 / 4000 =
  // 625.
  EXPECT_EQ(Bar(alert), 625);
  EXPECT_EQ(GetWindowText(alert.Text()), u"sending the report");
  // With two areas, index 2 is one past the end: the bar goes to full and the last text stays.
  alert.SelectArea(2);
  EXPECT_EQ(Bar(alert), 1000);
  EXPECT_EQ(GetWindowText(alert.Text()), u"sending the report");
}

TEST_F(ProgressAlertTest, WithoutAreasItWaitsAndFollowsThePosition) {
  TIProgressAlert alert(u"Please wait", "", Family());
  alert.Display(nullptr, true);
  EXPECT_EQ(GetWindowText(alert.Text()), u"Please wait...");
  alert.MoveTo(420);
  EXPECT_EQ(Bar(alert), 420);
}

TEST_F(ProgressAlertTest, ASecondAlertStandsDirectlyAboveTheFirst) {
  TIProgressAlert first(u"one", "QEIPLWAIT", Family());
  // The same family as the first, so place 0 is taken and this one gets place 1.
  TIProgressAlert second(u"two", "QEIPLWAIT", Family());
  first.Display(nullptr, false);
  second.Display(nullptr, false);
  RECT a, b;
  GetWindowRect(first.Window(), &a);
  GetWindowRect(second.Window(), &b);
  const RECT work = GetWorkArea();
  EXPECT_EQ(a.right, work.right - 2);
  EXPECT_EQ(a.bottom, work.bottom - 2);
  EXPECT_EQ(b.left, a.left);
  EXPECT_EQ(b.bottom, a.bottom - a.Height());
  EXPECT_EQ(first.Slot(), 0);
  EXPECT_EQ(second.Slot(), 1);
  EXPECT_NE(GetForegroundWindow(), first.Window());  // shown without activation
}

TEST_F(ProgressAlertTest, OnlyDismissClosesIt) {
  HWND owner =
      CreateWindowEx(0, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                     [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  TIProgressAlert alert(u"busy", "", Family());
  alert.Display(owner, true);
  EXPECT_FALSE(IsWindowEnabled(owner));
  HWND window = alert.Window();
  // Close requests by message, by system command and by the window manager are all refused.
  // Pending messages are processed before the check, so that a request still queued counts too.
  SendMessage(window, WM_CLOSE, 0, 0);
  SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  hb_->CloseFromWindowManager(window);
  ProcessPendingMessages();
  EXPECT_TRUE(IsWindow(window));
  alert.Dismiss();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(alert.Display(owner, true));  // shown again
}

// Its owner takes keys again before the window goes: a key meant for the owner is never met by
// a disabled window while the alert is already gone from the screen.
TEST_F(ProgressAlertTest, ItsOwnerIsEnabledBeforeItsWindowGoes) {
  HWND owner =
      CreateWindowEx(0, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                     [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  TIProgressAlert alert(u"busy", "", Family());
  alert.Display(owner, true);
  HWND window = alert.Window();
  bool destroyed = false, owner_enabled = false;
  // The present procedure is taken out first and called by the hook for every message, so the
  // window still works while WM_DESTROY notes whether the owner is enabled at that moment. A check
  // after Dismiss could not tell the order.
  WNDPROC inner = SetWindowProc(window, nullptr);
  SetWindowProc(window, [&, inner](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) {
      destroyed = true;
      owner_enabled = IsWindowEnabled(owner);
    }
    return CallWindowProc(inner, h, m, w, l);
  });
  alert.Dismiss();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(owner_enabled);
}

}  // namespace
}  // namespace vt::crash
