// End to end: this program plays a failing process. It makes a report for a made-up failure
// (fixed system facts, one thread with a fixed call stack), takes the screenshot, and shows the
// exception box through a presenter of the real program on a private Xvfb, from a thread of
// its own as the handler thread would; the main thread is the user at the keyboard. Without a
// window manager and then under openbox: the box shows the message, Send runs the send (whose
// progress alert comes up and goes on Dismiss), Show opens the details with the call-stack tab,
// and Escape, Restart and Close end the box as they should.
// $VT_CRASH_SCREENSHOTS, when it names a folder, receives screenshots of each stage.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "crash/core/fake_system_facts.h"
#include "crash/core/fake_thread_source.h"
#include "crash/core/qe_exception.h"
#include "crash/ui/exception_box_client.h"
#include "crash/ui/progress_alert_client.h"
#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include "support/x_input.h"
#include <X11/keysym.h>

using namespace vt::crash;
using vt::test::WindowGeometry;

namespace {

constexpr char kTitle[] = "Vell Tarvik: std::runtime_error";
constexpr char kProgressTitle[] = "Sending the bug report";

struct Failure {
  test::FakeSystemFacts facts;
  test::FakeThreadSource threads;
  std::shared_ptr<TIQEException> e;

  Failure() {
    threads.threads = {test::Info(1)};
    threads.names = {{1, u"main"}};
    threads.stacks[1].text =
        "0000555555561a2c +02c velltarvik main_window.cpp 212 +3 vt::app::TMainWindow::Search\r\n"
        "0000555555562b10 +110 velltarvik main_window.cpp 187 +1 vt::app::TMainWindow::Run\r\n"
        "0000555555560400 +040 velltarvik main.cpp         80 +2 main";
    ExceptionCreation creation;
    creation.object = DescribeException(std::make_exception_ptr(std::runtime_error("disk full")));
    creation.thread_id = 1;
    creation.address = 0x555555561a2c;
    e = TIQEException::Create(creation, ReportSources{&facts, &threads, nullptr});
    e->SetTitleBar(u"Vell Tarvik: %exceptClass%");
    e->SetExceptMsg(u"An error occurred in the application: %exceptMsg%");
  }
};

// The screenshot is taken before the box, from a display connection of its own, and the send
// gets it as a PNG.
void CheckScreenshot(TIQEException& e) {
  e.SetCreateScreenshot(true);
  e.SetScrShotAppOnly(false);
  INVBitmap shot = TakeFailureScreenshot(e);
  CHECK(shot != nullptr);
  if (!shot) return;
  CHECK(shot->PixelWidth() == 1024 && shot->PixelHeight() == 768);
  const auto write = ScreenshotWriter(shot);
  CHECK(static_cast<bool>(write));
  const std::string path = "/tmp/box_client_e2e_" + std::to_string(getpid()) + ".png";
  CHECK(write && write(path, 0));
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  CHECK(head == "\x89PNG\r\n\x1a\n");
  std::remove(path.c_str());
  CHECK(!ScreenshotWriter(nullptr));
}

// One box on its own thread; `user` acts on it; the box's end and the choices it passed on.
struct BoxRun {
  BoxEnd end = BoxEnd::kNotShown;
  std::vector<std::string> choices;
};

BoxRun RunBox(Display* d, SharedPresenter& presenter, TIQEException& e,
              const std::function<void(const WindowGeometry&)>& user, const BoxActionHandler& extra = {}) {
  BoxRun run;
  std::thread handler([&] {
    run.end = ShowExceptionBox(presenter, e, 0, [&](std::string_view choice) {
      run.choices.emplace_back(choice);
      if (extra) extra(choice);
    });
  });
  const WindowGeometry box = vt::test::WaitForNamedWindow(d, kTitle, 200);
  CHECK(box.found);
  // The box takes the keyboard focus once it is mapped.
  CHECK(vt::test::WaitForFocus(d, box));
  if (box.found) user(box);
  handler.join();
  return run;
}

void Round(Display* d, const std::string& suffix) {
  Failure failure;
  if (suffix.empty()) CheckScreenshot(*failure.e);
  vt::win::PresenterClient::Options options;
  options.executable = VT_PROGRAM;
  auto client = vt::win::PresenterClient::Start(options);
  CHECK(client != nullptr);
  if (!client) return;
  SharedPresenter presenter(*client);

  // Send (focused) runs the send with its progress alert; Show opens the details; Escape goes on.
  std::atomic<bool> alert_seen{false};
  auto send = [&](std::string_view choice) {
    if (choice != "send") return;
    PresenterProgressAlert alert(presenter, vt::base::FromUtf8(kProgressTitle), "QEIPLWAIT");
    alert.AppendArea(u"Preparing the attachments...", 1000);
    alert.AppendArea(u"Sending the mail...", 3000);
    alert.SelectArea(1);
    alert.MoveTo(500);
    vt::test::WaitUntil([&] { return alert_seen.load(); }, 15000);
    alert.Dismiss();
  };
  BoxRun first = RunBox(d, presenter, *failure.e, [&](const WindowGeometry& box) {
    // The message stands left of the middle in the top rows, dark on the face.
    CHECK(vt::test::ShowsDark(d, box.x + 10, box.y + 8, box.width / 2, 20, 40));
    vt::test::MovePointer(d, box.x + box.width / 2, box.y + 12);
    vt::test::SaveCrashScreenshot(d, "box_client" + suffix + ".png");
    vt::test::PressKey(d, XK_Return);
    // The alert comes up at the bottom right (it may be mapped before it is moved there).
    WindowGeometry alert;
    CHECK(vt::test::WaitUntil([&] {
      alert = vt::test::FindNamedWindow(d, DefaultRootWindow(d), kProgressTitle);
      return alert.width > 150 && alert.x + alert.width >= 1000 && alert.y + alert.height >= 700;
    }));
    if (alert.found) {
      // The bar shows 625 of 1000 (areas of 1000 and 3000, half of the second done), after two
      // updates in a row: blue up to there, light after it, once painted.
      const int bar_y = alert.y + alert.height - 23;
      const int bar_left = alert.x + 15, bar_width = alert.width - 30;
      auto blue = [](uint32_t px) { return (px & 0xFF) > ((px >> 16) & 0xFF) + 80; };
      auto shows = [&] {
        return blue(vt::test::ScreenPixel(d, bar_left + bar_width * 55 / 100, bar_y)) &&
               !blue(vt::test::ScreenPixel(d, bar_left + bar_width * 70 / 100, bar_y));
      };
      CHECK(vt::test::WaitUntil(shows));
      vt::test::SaveCrashScreenshot(d, "box_client_progress" + suffix + ".png");
    }
    alert_seen = true;
    CHECK(vt::test::WaitForNoNamedWindow(d, kProgressTitle));
    CHECK(vt::test::WaitForFocus(d, box));
    // From Send to Show, which opens the full box with the report.
    vt::test::PressKey(d, XK_Tab);
    vt::test::PressKey(d, XK_Return);
    const WindowGeometry details = vt::test::WaitForNamedWindow(d, kTitle, 200, box.height + 300);
    CHECK(details.found);
    vt::test::MovePointer(d, details.x + details.width / 2, details.y + 12);
    // The focus is on Send once the box is active, with or without a window manager.
    CHECK(vt::test::WaitForFocus(d, details));
    // From Send past Continue, Restart and Close to the tabs; Right selects the call stack.
    for (int i = 0; i < 4; ++i) vt::test::PressKey(d, XK_Tab);
    vt::test::PressKey(d, XK_Right);
    if (details.found) {
      // The call stack's three rows stand below the tabs, and the view is empty under them
      // (the general tab's header fields would fill it), once the view is built and painted.
      const int left = details.x + 20, width = details.width - 40;
      const int rows = details.y + box.height + 60, under = details.y + box.height + 220;
      CHECK(vt::test::WaitUntil([&] {
        const int below = vt::test::DarkPixels(d, left, under, width, 150);
        return vt::test::DarkPixels(d, left, rows, width, 60) > 100 && below >= 0 && below < 20;
      }));
    }
    vt::test::SaveCrashScreenshot(d, "box_client_callstack" + suffix + ".png");
    vt::test::PressKey(d, XK_Escape);
  }, send);
  CHECK(first.end == BoxEnd::kContinue);
  CHECK(first.choices == std::vector<std::string>{"send"});
  // Gone before the next box comes, which would otherwise be taken for it.
  CHECK(vt::test::WaitForNoNamedWindow(d, kTitle));

  // Restart and Close, reached with Tab from Send (Save and Print are hidden).
  const struct {
    int tabs;
    BoxEnd end;
  } enders[] = {{3, BoxEnd::kRestart}, {4, BoxEnd::kClose}};
  for (const auto& ender : enders) {
    Failure again;
    BoxRun run = RunBox(d, presenter, *again.e, [&](const WindowGeometry&) {
      for (int i = 0; i < ender.tabs; ++i) vt::test::PressKey(d, XK_Tab);
      vt::test::PressKey(d, XK_Return);
    });
    CHECK(run.end == ender.end);
    if (run.end != ender.end) std::fprintf(stderr, "the box ended as %d\n", static_cast<int>(run.end));
    CHECK(run.choices.empty());
    CHECK(vt::test::WaitForNoNamedWindow(d, kTitle));
  }
}

}  // namespace

int main() {
  XInitThreads();
  setenv("TZ", "UTC", 1);
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x768x24")) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  Round(probe, "");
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
