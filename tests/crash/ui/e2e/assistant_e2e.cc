// End to end: the program itself, started as the presenter on a private Xvfb under openbox,
// runs the send assistant for an exception of this process. XTest types a name and an address
// into the contact form, a description into the details form and continues past the
// screenshot form; the typed input then stands in the exception's report, and the user is the
// sender of its mail. Screenshots of the three pages go to $VT_CRASH_SCREENSHOTS when set.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "base/text.h"
#include "crash/core/qe_exception.h"
#include "crash/ui/assistant_client.h"
#include "crash/ui/nv_bitmap.h"
#include "platform/win/presenter/presenter_client.h"
#include "support/checks.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include "support/x_input.h"

using namespace vt::win;

namespace {

using vt::test::PressKey;
using vt::test::TypeText;
using vt::test::WindowGeometry;

// The assistant's form after `before` (each form is a window of its own, of the assistant's
// title), once it holds the keyboard focus; not found when it does not come.
WindowGeometry NextForm(Display* d, const char* title, const WindowGeometry& before = {}) {
  const WindowGeometry form = vt::test::WaitForNamedWindow(d, title, 100, 100, 20000, before);
  return vt::test::WaitForFocus(d, form) ? form : WindowGeometry{};
}

// A picture for the screenshot form: a blue-green gradient with a dark band.
std::string WriteSampleScreenshot() {
  const std::string path = std::filesystem::temp_directory_path() / ("vt_assistant_shot_" + std::to_string(getpid()) + ".bmp");
  vt::crash::INVBitmap shot = vt::crash::TINVBitmap::New(480, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 480; ++x)
      shot->SetPixel(x, y, (y > 120 && y < 150) ? 0x203040 : (0x20 << 16) | ((x * 255 / 480) << 8) | (y * 255 / 300));
  shot->WriteBmpFile(vt::base::FromUtf8(path));
  return path;
}

void Run(Display* d) {
  PresenterClient::Options options;
  options.executable = VT_PROGRAM;
  auto client = PresenterClient::Start(options);
  CHECK(client != nullptr);
  if (!client) return;

  vt::crash::ExceptionCreation creation;
  auto e = vt::crash::TIQEException::Create(creation, {});
  e->SetAppendScreenshot(false);
  const std::string shot = WriteSampleScreenshot();
  auto done = std::async(std::launch::async, [&] {
    return vt::crash::RunAssistant(*client, u"SendAssistant", *e, shot);
  });

  // The contact form: the name edit has the focus.
  const WindowGeometry contact = NextForm(d, "Send Assistant");
  CHECK(contact.found);
  TypeText(d, "Jo Doe");
  PressKey(d, XK_Tab);
  TypeText(d, "jo@example.org");
  vt::test::SaveCrashScreenshot(d, "assistant_contact.png");
  PressKey(d, XK_Tab);     // remember me
  PressKey(d, XK_Tab);     // Continue, now enabled
  PressKey(d, XK_Return);  // on a button: pressed

  // The details form: Enter breaks the line in the memo; Tab goes on to Continue.
  const WindowGeometry details = NextForm(d, "Send Assistant", contact);
  CHECK(details.found);
  TypeText(d, "Searched for a file");
  PressKey(d, XK_Return);
  TypeText(d, "and it broke");
  vt::test::SaveCrashScreenshot(d, "assistant_details.png");
  PressKey(d, XK_Tab);
  PressKey(d, XK_Return);

  // The screenshot form: Continue has the focus; the attach box is ticked with a Space first.
  CHECK(NextForm(d, "Send Assistant", details).found);
  vt::test::SaveCrashScreenshot(d, "assistant_screenshot_continue.png");
  PressKey(d, XK_Tab);
  PressKey(d, XK_Tab);
  PressKey(d, XK_space);
  vt::test::SaveCrashScreenshot(d, "assistant_screenshot.png");
  PressKey(d, XK_Tab, XK_Shift_L);
  PressKey(d, XK_Tab, XK_Shift_L);
  PressKey(d, XK_Return);

  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    CHECK(!"the assistant did not end");
    client.reset();
    done.wait();
    return;
  }
  const std::optional<bool> completed = done.get();
  CHECK(completed == true);
  vt::crash::TIQEFields& header = e->GetBugReportHeaderFields();
  CHECK(header.Contents(u"contact name") == u"Jo Doe");
  CHECK(header.Contents(u"contact email") == u"jo@example.org");
  CHECK(header.Contents(u"MemCheck") == u"no");
  CHECK(e->BuildReportSections().Contents(u"error details") == u"Searched for a file\r\nand it broke");
  CHECK(e->MailFrom() == u"Jo Doe <jo@example.org>");
  CHECK(e->AppendScreenshot());
  const std::string report = e->ComposeBugReport(false);
  CHECK(report.find("jo@example.org") != std::string::npos);
  CHECK(report.find("and it broke") != std::string::npos);
  std::filesystem::remove(shot);

  // The save assistant of the same exception comes filled from the first: Enter continues
  // each form at once.
  e->GetBugReportHeaderFields().Delete(u"contact name");
  auto again = std::async(std::launch::async, [&] { return vt::crash::RunAssistant(*client, u"SaveAssistant", *e); });
  const WindowGeometry first = NextForm(d, "Save Assistant");
  CHECK(first.found);
  PressKey(d, XK_Return);
  CHECK(NextForm(d, "Save Assistant", first).found);
  PressKey(d, XK_Return);
  if (again.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    CHECK(!"the second assistant did not end");
    client.reset();
    again.wait();
    return;
  }
  CHECK(again.get() == true);
  CHECK(e->GetBugReportHeaderFields().Contents(u"contact name") == u"Jo Doe");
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
  {
    vt::test::Openbox openbox;
    if (!openbox.Start(probe)) std::fprintf(stderr, "openbox could not start; running unmanaged\n");
    Run(probe);
  }
  XCloseDisplay(probe);
  return vt::test::ReportChecks();
}
