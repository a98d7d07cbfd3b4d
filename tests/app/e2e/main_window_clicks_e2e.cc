// Clicks on the main window's controls end to end: the window on the GTK backend under a
// private Xvfb, with recorded online services and a recording launcher, and the pointer driven
// through XTest as a user's. Each bottom link, the logo and Search must run their handlers.
// Exits non-zero on the first failed check. VT_CLICKS_SCREENSHOT=<file.png> saves the screen
// with the pointer resting on the support link.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../recording_services.h"
#include "app/language.h"
#include "app/main_window.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"
#include "platform/win/gtk/gtk_backend.h"
// X11 last: its macros (None, KeyPress...) would break the headers above.
#include "support/save_screen.h"
#include "support/xvfb.h"
// clang-format off
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace vt;
using test::PumpUntil;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// The middle of a control of the window, on the screen.
std::pair<int, int> Middle(app::TFrmRSMain& w, const classlib::TRect& r) {
  win::RECT window{};
  win::GetWindowRect(w.Handle(), &window);
  return {window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
}

void Pointer(Display* x, std::pair<int, int> at) {
  XTestFakeMotionEvent(x, -1, at.first, at.second, CurrentTime);
  XFlush(x);
  PumpUntil([] { return false; }, 100);
}

void Click(Display* x, std::pair<int, int> at) {
  Pointer(x, at);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  PumpUntil([] { return false; }, 50);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

size_t Opened(const shell::testing::RecordingLauncher& launcher) {
  size_t n = 0;
  for (const shell::SpawnCommand& c : launcher.commands) n += !c.argv.empty() && c.argv[0] == "xdg-open";
  return n;
}

void ClickLinks(Display* x, app::TFrmRSMain& w, app::testing::RecordingServices& services) {
  struct Case {
    direct::TVellDirectControl* control;
    const char* call;  // the recorded service call; null: a page opens
  } cases[] = {
      {w.btnfeedback, nullptr},       {w.btncheckupdate, "CheckUpdate"},
      {w.btnSupport, "ShowSupportCenter"}, {w.btnFacebook, nullptr},
      {w.btnTwitter, nullptr},        {w.btnEmail, nullptr},
      {w.imglog, nullptr},
  };
  for (const Case& c : cases) {
    const std::string name = base::ToUtf8(c.control->Name());
    shell::testing::RecordingLauncher launcher;
    // The desktop opens each page: an opener that failed would be told in a modal box.
    launcher.status = {{"xdg-open", 0}};
    const size_t calls = services.calls.size();
    Click(x, Middle(w, c.control->CalcFormRect()));
    if (c.call) {
      const bool ran = PumpUntil([&] { return services.calls.size() > calls; }, 2000);
      Check(ran && services.calls.back().starts_with(c.call), name + " runs " + c.call);
    } else {
      const bool ran = PumpUntil([&] { return Opened(launcher) > 0; }, 2000);
      Check(ran, name + " opens its page");
    }
  }
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  XInitThreads();
  test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24") || !win::InstallGtkBackend()) {
    std::printf("FAIL no X display\n");
    return 1;
  }
  if (::getuid() != 0) {
    std::printf("skipped: the desktop user behind PKEXEC_UID is taken by root only\n");
    return 0;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  shell::testing::ScopedEnv env;
  env.Set("PKEXEC_UID", "65534");
  test::TempDir dir;
  fs::create_directories(dir.Path("Languages"));
  fs::copy_file(fs::path(VT_SOURCE_DIR_FALLBACK) / "resources/Languages/English.ini",
                dir.Path("Languages/English.ini"));
  dir.Write("config.ini", "[Settings]\r\nCheckNewVer=0\r\nGetNews=0\r\n");
  {
    classlib::TApplication application;
    app::RegisterMainWindowClasses();
    app::testing::RecordingServices services;
    app::TMainWindowEnv main_env;
    main_env.Services = &services;
    main_env.ProgramFolder = dir.UPath("");
    main_env.CreateDiskObjects = [](base::StringList&) {};
    main_env.EndProcess = [] {};
    auto* w = application.CreateForm<app::TFrmRSMain>(std::move(main_env));
    w->Show();
    PumpUntil([] { return false; }, 500);

    ClickLinks(x, *w, services);
    // Search with no keyword is refused with a message, which shows over the window.
    bool refused = false;
    const win::UINT_PTR timer =
        win::SetTimer(nullptr, 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
          if (w->wmsg1->Form() && w->wmsg1->Form()->Visible()) {
            refused = true;
            w->wmsg1->Form()->SetModalResult(1);
          }
        });
    Click(x, Middle(*w, w->btnsearch->CalcFormRect()));
    PumpUntil([&] { return refused; }, 3000);
    win::KillTimer(nullptr, timer);
    Check(refused, "Search runs its handler");

    Pointer(x, Middle(*w, w->btnSupport->CalcFormRect()));
    Check(w->btnSupport->Hot(), "the support link is hot under the pointer");
    if (const char* path = std::getenv("VT_CLICKS_SCREENSHOT")) {
      PumpUntil([] { return false; }, 300);
      test::SaveScreen(x, path);
    }
    w->Free();
    PumpUntil([] { return false; }, 100);
  }
  app::SetLanguageFilePath(u"");
  win::ShutdownWindowSystem();
  XCloseDisplay(x);
  std::printf("%s\n", failures ? "FAILED" : "PASSED");
  return failures ? 1 : 0;
}
