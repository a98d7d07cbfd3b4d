// End to end: a send that fails is told to the user. This program plays the failing process:
// it sends a report in the background through SMTP to a local server that refuses it, with the
// real program as its presenter on a private Xvfb. The failure text comes up in a message box
// titled "Error", and the send ends once the user has pressed Enter on it.
// $VT_CRASH_SCREENSHOTS, when it names a folder, receives a screenshot of the box.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "crash/delivery/report_send.h"
#include "crash/delivery/scripted_smtp_server.h"
#include "crash/ui/message_box_client.h"
#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include <X11/keysym.h>

#include "support/x_input.h"

using namespace vt::crash;

namespace {

void Round(Display* d) {
  vt::win::PresenterClient::Options options;
  options.executable = VT_PROGRAM;
  auto client = vt::win::PresenterClient::Start(options);
  CHECK(client != nullptr);
  if (!client) return;
  SharedPresenter presenter(*client);
  vt::test::ScriptedSmtpServer refusing([](const std::string&) { return std::string(); },
                                        "554 no service here\r\n");
  ReportSendSettings s;
  s.smtp_client = true;
  s.mail_addr = u"bugs@example.org";
  s.smtp.server = "127.0.0.1";
  s.smtp.port = refusing.port();
  s.send_fail_msg = u"The bug report could not be sent.";
  auto channels = DefaultReportChannels(s.texts, nullptr, [&](const std::u16string& text) {
    ShowPresenterMessage(presenter, u"Error", text, u"OK");
  });
  ReportSendRequest request;
  request.report = "date/time          : now\r\nexception class    : EBoom";
  request.background = true;
  std::thread send;
  CHECK(SendBugReportNow(request, s, channels, &send) == 1);
  const vt::test::WindowGeometry box = vt::test::WaitForNamedWindow(d, "Error", 100);
  CHECK(box.found);
  if (box.found) {
    // The text stands right of the icon, dark on the face.
    CHECK(vt::test::ShowsDark(d, box.x + 45, box.y + 20, box.width - 50, 40, 40));
    vt::test::SaveCrashScreenshot(d, "send_failure.png");
    vt::test::MovePointer(d, box.x + box.width / 2, box.y + 12);
    CHECK(vt::test::WaitForFocus(d, box));
    vt::test::PressKey(d, XK_Return);
  }
  if (send.joinable()) send.join();
  CHECK(vt::test::WaitForNoNamedWindow(d, "Error"));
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
  Round(probe);
  XCloseDisplay(probe);
  return vt::test::ReportChecks();
}
