// Vell Tarvik: finds files and folders by name on NTFS and FAT volumes, fast.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/graphics_start.h"
#include "app/main_window.h"
#include "app/net_services.h"
#include "app/program_icon.h"
#include "app/program_start.h"
#include "app/program_start_split.h"
#include "app/support_window.h"
#include "app/system_start_platform.h"
#include "app/version.h"
#include "base/debug_output.h"
#include "base/dispatcher.h"
#include "base/invoking_user.h"
#include "base/user_folders.h"
#include "classlib/application.h"
#include "crash/capture/program_steps.h"
#include "crash/capture/startup.h"
#include "crash/ui/assistant_dialog.h"
#include "crash/ui/exception_box_dialog.h"
#include "crash/ui/progress_alert_dialog.h"
#include "engine/disk_objects.h"
#include "platform/shell/desktop_user.h"
#include "platform/web/helper_web_view.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/presenter/presenter_host.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_started;

// Creates and runs the main window (see app/program_start.h for what the hook does).
int RunMainWindow(vt::app::StartContext& ctx) {
  if (!vt::win::InstallGtkBackend("velltarvik", "VellTarvik")) {
    std::fprintf(stderr, "Vell Tarvik: the display cannot be opened.\n");
    return 1;
  }
  vt::app::InstallProgramIcon();
  vt::app::StartGraphicsLibraries();
  vt::classlib::TApplication app;
  vt::app::RegisterMainWindowClasses();
  vt::app::TNetServices services;
  vt::app::TMainWindowEnv env;
  env.Services = &services;
  env.Arguments = ctx.Arguments();
  env.ProgramFolder = vt::app::ProgramFolder();
  if (std::string folder = vt::base::UserConfigFolder(); !folder.empty())
    env.ConfigFolder = vt::base::FromUtf8(folder) + vt::base::PathDelim;
  env.CreateDiskObjects = vt::engine::CreateDiskObjects;
  env.VolumeNote = ctx.VolumeNote();
  env.AskForHelperAgain = ctx.AskForHelperAgain;
  // News pages show in the browser helper; without an account for this user, none show.
  if (std::optional<vt::shell::DesktopUser> user = vt::shell::FindDesktopUser())
    env.CreateWebView = [user = *user]() -> std::unique_ptr<vt::web::IWebView> {
      auto view = std::make_unique<vt::web::HelperWebView>();
      view->Start(vt::app::WebHelperPath(), user);
      return view;
    };
  // Workers may still hold a volume's lock: nothing is freed, the process just ends.
  env.EndProcess = [] {
    std::fflush(nullptr);
    std::_Exit(0);
  };
  auto* form = app.CreateForm<vt::app::TFrmRSMain>(std::move(env));
  services.SetSupportMessageBox([form](const vt::base::String& caption,
                                       const vt::base::String& text) {
    form->wmsg1->Execute(caption, text, vt::skin::TMessageKind::mtError,
                         {vt::skin::TMessageButton::mbOK});
  });
  ctx.AttachWindow(form->Handle());
  vt::app::OnHelperEnded([form] { form->HelperEnded(); });
  vt::base::Dispatcher::Main().Post([] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_started);
    vt::base::DebugOutput("window shown " + std::to_string(ms.count()) + " ms after start");
  });
  app.Run();
  form->Shutdown();
  return 0;
}

// The dialogs this program shows in its presenter, by name; the crash reporter's join it.
const vt::win::DialogTable& PresenterDialogs() {
  static const vt::win::DialogTable dialogs = [] {
    vt::win::DialogTable table;
    vt::crash::AddExceptionBoxDialog(table);
    vt::crash::AddAssistantDialog(table);
    vt::crash::AddProgressAlertDialog(table);
    return table;
  }();
  return dialogs;
}

}  // namespace

int main(int argc, char** argv) {
  g_started = Clock::now();
  // Started as root for a user, the root side becomes the volume helper before any argument is
  // looked at and anything of the program (its crash reporter included) starts; the rest runs
  // as the user.
  const bool root_for_a_user = ::geteuid() == 0 && vt::base::InvokingUser();
  vt::base::Fd helper = vt::app::SplitRootStart();
  // Started again as the presenter of a running copy: nothing else of the program starts. The
  // program starts its presenter as its own user, never through sudo or pkexec, so a presenter
  // started as root for a user was started by someone else. (Root's own session shows its
  // windows as root, its presenter's too.)
  if (auto fd = vt::win::PresenterSocketArgument(argc, argv)) {
    if (root_for_a_user) {
      std::fputs("Vell Tarvik: the presenter is not started as root for a user.\n", stderr);
      return 1;
    }
    return vt::win::RunPresenter(*fd, PresenterDialogs());
  }
  // The crash reporter comes before anything else of the program and goes after it.
  for (vt::crash::InstallStep& step : vt::crash::ProgramInstallSteps())
    vt::crash::AddInstallStep(std::move(step));
  vt::crash::InstallCrashReporter();
  struct Uninstall {
    ~Uninstall() { vt::crash::UninstallCrashReporter(); }
  } uninstall;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      vt::base::String text = u"Vell Tarvik " + vt::app::VersionText(vt::app::ProgramVersionInfo());
      std::puts(vt::base::ToUtf8(text).c_str());
      return 0;
    }
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  vt::app::SystemStartPlatform platform(std::move(helper));
  return vt::app::ProgramMain(arguments, platform, RunMainWindow);
}
