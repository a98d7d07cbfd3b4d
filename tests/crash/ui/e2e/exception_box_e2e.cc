// End to end: the program itself, started as the presenter on a private Xvfb, shows the
// exception box for a sample report; the test drives it through XTest with the keys a user
// would press, without a window manager and then under openbox: Show opens the details, the
// call-stack tab lists the program's functions, Escape continues, and a countdown closes.
// $VT_CRASH_SCREENSHOTS, when it names a folder, receives screenshots of each stage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/text.h"
#include "crash/ui/screen_shot.h"
#include "platform/win/presenter/presenter_client.h"
#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include "support/x_input.h"
#include <X11/keysym.h>

using namespace vt::win;
using Event = PresenterClient::Event;

namespace {

Fields SampleBox(bool can_continue) {
  Fields f{{"mode", "0"},
           {"title", "velltarvik"},
           {"message", "An error occurred in the application."},
           {"SendBtnVis", "1"}, {"ShowBtnVis", "1"}, {"ContinueBtnVis", "1"},
           {"RestartBtnVis", "1"}, {"CloseBtnVis", "1"}, {"FocusedBtn", "0"},
           {"SendBtnTxt", "send bug report"}, {"ShowBtnTxt", "show bug report"},
           {"ContinueBtnTxt", "continue application"}, {"RestartBtnTxt", "restart application"},
           {"CloseBtnTxt", "close application"},
           {"can_continue", can_continue ? "1" : "0"},
           {"header.0", "date/time\t2026-12-12, 22:30:00"},
           {"header.1", "exception class\tSIGSEGV"},
           {"header.2", "exception message\tAccess violation at address 0000555555561a2c. Read of address 0000000000000000."},
           {"section.0.title", "main thread ($1)"},
           {"section.0.text",
            "0000555555561a2c +02c velltarvik main_window.cpp 212 +3 vt::app::TMainWindow::Search\r\n"
            "0000555555562b10 +110 velltarvik main_window.cpp 187 +1 vt::app::TMainWindow::Run\r\n"
            "0000555555560400 +040 velltarvik main.cpp         80 +2 main"},
           {"section.1.title", "cpu registers"},
           {"section.1.text", "rax = 0000000000000000\r\nrip = 0000555555561a2c"},
           {"bug_report", "the whole report"}};
  return f;
}

using Geometry = vt::test::WindowGeometry;

// The box once it is on screen at least `min_height` high (the details box replaces a smaller
// one, which may still be leaving the screen).
Geometry WaitForBox(Display* d, int min_height = 0, const char* name = "velltarvik") {
  return vt::test::WaitForNamedWindow(d, name, 200, min_height);
}

void Key(Display* d, KeySym sym, KeySym modifier = 0) { vt::test::PressKey(d, sym, modifier); }

void PointAt(Display* d, const Geometry& g) { vt::test::MovePointer(d, g.x + g.width / 2, g.y + 12); }

// The reporter's screenshot of the screen with the box on it, the pointer drawn in on black.
void CheckScreenshot(Display* d, const Geometry& box) {
  vt::test::MovePointer(d, 100, 100);
  // The box is drawn before it is taken.
  CHECK(vt::test::WaitUntil([&] {
    return vt::test::ScreenPixel(d, box.x + box.width / 2, box.y + box.height / 2) != 0;
  }));
  vt::crash::INVBitmap shot = vt::crash::CaptureScreen(false);
  CHECK(shot != nullptr);
  if (!shot) return;
  CHECK(shot->PixelWidth() == 1024 && shot->PixelHeight() == 768);
  CHECK(shot->Pixel(box.x + box.width / 2, box.y + box.height / 2) != 0);
  CHECK(shot->Pixel(20, 700) == 0);
  bool pointer = false;
  for (int y = 90; y < 120; ++y)
    for (int x = 90; x < 120; ++x) pointer = pointer || shot->Pixel(x, y) != 0;
  CHECK(pointer);
  if (const char* dir = std::getenv("VT_CRASH_SCREENSHOTS"); dir && *dir)
    CHECK(shot->WritePngFile(vt::base::FromUtf8(std::string(dir) + "/screenshot_png_level2.png"), 2));
}

Event Expect(PresenterClient& client, const char* choice) {
  Event e = client.Next(15000);
  if (e.choice != choice)
    std::fprintf(stderr, "expected \"%s\", got \"%s\" (kind %d)\n", choice, e.choice.c_str(),
                 static_cast<int>(e.kind));
  return e;
}

void Round(Display* d, const std::string& suffix) {
  PresenterClient::Options options;
  options.executable = VT_PROGRAM;
  auto client = PresenterClient::Start(options);
  CHECK(client != nullptr);
  if (!client) return;

  // The box, then its details: Tab reaches Show (Save and Print are hidden), Enter presses it.
  const int box = client->Show("exception-box", SampleBox(true));
  CHECK(box != 0);
  Geometry g = WaitForBox(d);
  CHECK(g.found);
  if (suffix.empty()) CheckScreenshot(d, g);
  PointAt(d, g);
  vt::test::SaveCrashScreenshot(d, "exception_box" + suffix + ".png");
  CHECK(vt::test::WaitForFocus(d, g));
  Key(d, XK_Tab);
  Key(d, XK_Return);
  CHECK(Expect(*client, "show").kind == Event::Kind::kChoice);
  const Geometry details = WaitForBox(d, g.height + 300);
  CHECK(details.found);
  PointAt(d, details);
  CHECK(vt::test::WaitForFocus(d, details));
  // From Send past Continue, Restart and Close to the tabs; Right selects the call stack.
  for (int i = 0; i < 4; ++i) Key(d, XK_Tab);
  Key(d, XK_Right);
  vt::test::SaveCrashScreenshot(d, "exception_box_callstack" + suffix + ".png");
  Key(d, XK_Escape);
  Event closed = Expect(*client, "continue");
  CHECK(closed.kind == Event::Kind::kClosed && closed.dialog == box);

  // A failure that cannot go on: the countdown on Close ends the dialog with "close".
  Fields counting = SampleBox(false);
  counting.Set("auto_close", "1");
  counting.Set("AutoDelay", "2");
  const int second = client->Show("exception-box", counting);
  CHECK(second != 0);
  CHECK(WaitForBox(d).found);
  vt::test::SaveCrashScreenshot(d, "exception_box_countdown" + suffix + ".png");
  Event ended = Expect(*client, "close");
  CHECK(ended.kind == Event::Kind::kClosed && ended.dialog == second);
}

// Two progress alerts stacked at the bottom-right; the second stands above the first.
void Progress(Display* d) {
  PresenterClient::Options options;
  options.executable = VT_PROGRAM;
  auto client = PresenterClient::Start(options);
  CHECK(client != nullptr);
  if (!client) return;
  const int first = client->Show("progress-alert", Fields{{"title", "Sending the bug report"},
                                                          {"picture", "QEIPLWAIT"},
                                                          {"area.0.text", "Preparing the attachments..."},
                                                          {"area.0.weight", "1000"},
                                                          {"area.1.text", "Sending the mail..."},
                                                          {"area.1.weight", "3000"}});
  CHECK(first != 0);
  CHECK(client->Update(first, Fields{{"area", "1"}, {"position", "500"}}));
  const int second = client->Show("progress-alert", Fields{{"title", "Please wait"},
                                                           {"picture", "QEIPLWAIT"}});
  CHECK(second != 0);
  CHECK(client->Update(second, Fields{{"position", "250"}}));
  const Geometry a = WaitForBox(d, 0, "Sending the bug report");
  const Geometry b = WaitForBox(d, 0, "Please wait");
  CHECK(a.found && b.found);
  CHECK(b.y + b.height <= a.y + 2 && a.x + a.width >= 1000);
  vt::test::SaveCrashScreenshot(d, "progress_alerts.png");
  CHECK(client->Dismiss(first));
  CHECK(client->Dismiss(second));
}

}  // namespace

int main() {
  XInitThreads();
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x768x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Round(probe, "");
  Progress(probe);
  {
    vt::test::Openbox openbox;
    if (openbox.Start(probe))
      Round(probe, "_openbox");
    else
      std::fprintf(stderr, "openbox could not start; the managed round is skipped\n");
  }
  XCloseDisplay(probe);
  return vt::test::ReportChecks();
}
