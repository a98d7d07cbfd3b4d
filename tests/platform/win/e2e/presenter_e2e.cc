// End to end: this program starts itself again as a presenter on a private Xvfb, shows a
// dialog with every standard window class in it, clicks and types into it through XTest and
// hears each choice; then kills a presenter mid-dialog and hears a cancel, not a hang.
// Started with the presenter's private argument, it is the presenter.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "every_class_dialog.h"
#include "platform/win/presenter/presenter_client.h"
#include "platform/win/presenter/presenter_host.h"
#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace vt::win;
using Event = PresenterClient::Event;
using Clock = std::chrono::steady_clock;

namespace {

class Input {
 public:
  explicit Input(Display* d, POINT origin) : d_(d), origin_(origin) {}
  void Click(int x, int y, int times = 1) {
    XTestFakeMotionEvent(d_, -1, origin_.x + x, origin_.y + y, CurrentTime);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(d_, 1, True, CurrentTime);
      XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    }
    XFlush(d_);
  }
  void ClickIn(const RECT& r) { Click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void Key(KeySym sym, bool shift = false) {
    const KeyCode shift_code = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), True, CurrentTime);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d_, shift_code, False, CurrentTime);
    XFlush(d_);
  }

 private:
  Display* d_;
  POINT origin_;
};

// The next choice or closing, skipping none: what the dialog said, or a timeout.
Event Expect(PresenterClient& client, const char* choice) {
  Event e = client.Next(10000);
  if (e.choice != choice)
    std::fprintf(stderr, "expected \"%s\", got \"%s\" (kind %d)\n", choice, e.choice.c_str(),
                 static_cast<int>(e.kind));
  return e;
}

// Saves the screen to $VT_PRESENTER_SCREENSHOTS/name, when that names a folder, once what
// was asked of the dialog is drawn.
void Screenshot(Display* probe, const char* name) {
  const char* dir = std::getenv("VT_PRESENTER_SCREENSHOTS");
  if (!dir || !*dir) return;
  vt::test::SaveScreen(probe, (std::string(dir) + "/" + name).c_str());
}

POINT ReadyOrigin(PresenterClient& client) {
  Event ready = Expect(client, "ready");
  CHECK(ready.kind == Event::Kind::kChoice);
  // Nothing the caller holds open reaches the presenter.
  CHECK(ready.fields.GetOr("probe_open") == "0");
  return POINT{std::atoi(std::string(ready.fields.GetOr("x", "0")).c_str()),
               std::atoi(std::string(ready.fields.GetOr("y", "0")).c_str())};
}

void DriveEveryClass(Display* probe, PresenterClient& client, int probe_fd) {
  const int dialog = client.Show(
      "every-class",
      Fields{{"message", "Access violation at address 0000000000401a2c in module "
                         "\"velltarvik\". Read of address 0000000000000000."},
             {"report", "date/time   : 2026-12-12, 21:40:03\r\nversion     : 1.0\r\n"},
             {"rows", "40"},
             {"probe_fd", std::to_string(probe_fd)}});
  CHECK(dialog != 0);
  Input in(probe, ReadyOrigin(client));

  in.ClickIn(e2e::kNameEdit);
  in.Key(XK_a, true);
  in.Key(XK_d);
  in.Key(XK_a);
  in.ClickIn(e2e::kCheckBox);
  // The third row of the list: a double click there names it.
  in.Click(100, e2e::kListTop + e2e::kListHeader + 2 * e2e::kListRow + 5, 2);
  Event row = Expect(client, "row");
  CHECK(row.fields.GetOr("index") == "2");
  CHECK(client.Update(dialog, Fields{{"progress", "700"}}));

  Screenshot(probe, "presenter_e2e.png");

  // The second tab: the list gives way to the report's text.
  in.Click(e2e::kTabs.left + 90, e2e::kTabs.top + 10);
  Event tab = Expect(client, "tab");
  CHECK(tab.fields.GetOr("index") == "1");
  Screenshot(probe, "presenter_e2e_report.png");
  // Enter on the tab control presses the default button, which sends what was entered.
  in.Key(XK_Return);
  Event send = Expect(client, "send");
  CHECK(send.kind == Event::Kind::kChoice);
  CHECK(send.fields.GetOr("name") == "Ada");
  CHECK(send.fields.GetOr("copy") == "1");
  in.ClickIn(e2e::kSaveButton);
  CHECK(Expect(client, "save").kind == Event::Kind::kChoice);
  in.ClickIn(e2e::kCloseButton);
  Event closed = Expect(client, "close");
  CHECK(closed.kind == Event::Kind::kClosed);
  CHECK(closed.dialog == dialog);
}

// A presenter killed while its dialog is up is a cancel for the caller, soon.
void KillMidDialog() {
  auto client = PresenterClient::Start(PresenterClient::Options{});
  CHECK(client != nullptr);
  if (!client) return;
  const int dialog = client->Show("every-class", Fields{{"message", "m"}, {"rows", "3"}});
  ReadyOrigin(*client);
  const auto start = Clock::now();
  kill(client->pid(), SIGKILL);
  Event e = client->Next(10000);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::fprintf(stderr, "killed presenter reported after %lld ms\n", static_cast<long long>(ms));
  CHECK(e.kind == Event::Kind::kClosed);
  CHECK(e.dialog == dialog);
  CHECK(e.choice == "cancel");
}

}  // namespace

int main(int argc, char** argv) {
  if (auto fd = PresenterSocketArgument(argc, argv)) {
    DialogTable dialogs;
    e2e::AddEveryClassDialog(dialogs);
    return RunPresenter(*fd, dialogs);
  }
  XInitThreads();
  {
    // A display that cannot be opened: the presenter says no hello, and there is none.
    setenv("DISPLAY", "unix:9999", 1);
    const auto start = Clock::now();
    CHECK(PresenterClient::Start(PresenterClient::Options{}) == nullptr);
    CHECK(Clock::now() - start < std::chrono::seconds(5));
  }
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("640x480x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  {
    // A descriptor the caller holds without close-on-exec, as a failing process may.
    const int held = open("/dev/null", O_RDONLY);
    auto client = PresenterClient::Start(PresenterClient::Options{});
    CHECK(client != nullptr);
    if (client) DriveEveryClass(probe, *client, held);
    close(held);
  }
  KillMidDialog();
  XCloseDisplay(probe);
  return vt::test::ReportChecks();
}
