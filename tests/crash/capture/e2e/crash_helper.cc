// A small windowed program with the crash reporter installed that fails in the way its argument
// names, once its window is up:
//   thread-fault  writes through a null pointer on a thread GLib starts (every signal blocked)
//   assert        fails an assertion: the C library prints its line and aborts
//   worker-throw  throws from a worker's routine
//   click-throw   throws from a click handler
// Started again with the presenter's private argument, it shows the crash dialogs.
// The assertion fails in every build.
#undef NDEBUG
#include <assert.h>
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/dispatcher.h"
#include "base/thread_start.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/graphic_control.h"
#include "crash/capture/program_steps.h"
#include "crash/capture/startup.h"
#include "crash/ui/exception_box_dialog.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/presenter/presenter_host.h"
#include "platform/win/window.h"

namespace {

using namespace vt;

// The whole client area, clickable.
class TClickArea : public classlib::TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::string ClassName() const override { return "TClickArea"; }
};

// The fault itself is what is tried: the undefined-behaviour checks must not end the program
// first.
__attribute__((noinline, no_sanitize_undefined)) void WriteThroughNull() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

bool IndexIsSorted() {
  return false;
}

__attribute__((noinline)) void FailAssertion() {
  assert(IndexIsSorted());
}

__attribute__((noinline)) void ThrowOnWorker() {
  throw std::runtime_error("thrown on a worker");
}

__attribute__((noinline)) void ThrowFromClick(classlib::TObject*) {
  throw std::runtime_error("thrown by a click");
}

void Fail(const std::string& mode, classlib::TForm* form) {
  if (mode == "thread-fault") {
    g_thread_unref(g_thread_new(
        "crash fault",
        [](gpointer) -> gpointer {
          WriteThroughNull();
          return nullptr;
        },
        nullptr));
  } else if (mode == "assert") {
    FailAssertion();
  } else if (mode == "worker-throw") {
    base::StartThread("crash worker", &ThrowOnWorker).detach();
  } else if (mode == "click-throw") {
    win::PostMessage(form->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(20, 20));
    win::PostMessage(form->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(20, 20));
  }
}

int RunFailingProgram(const std::string& mode) {
  if (!win::InstallGtkBackend("crash_helper", "CrashHelper")) return 3;
  classlib::TApplication app;
  auto* form = app.CreateForm<classlib::TForm>();
  form->SetCaption(u"Crash helper");
  form->SetBounds(50, 50, 320, 200);
  auto* area = new TClickArea(form);
  area->SetParent(form);
  area->SetBounds(0, 0, 320, 200);
  area->OnClick = &ThrowFromClick;
  base::Dispatcher::Main().Post([mode, form] { Fail(mode, form); });
  app.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto fd = win::PresenterSocketArgument(argc, argv)) {
    win::DialogTable dialogs;
    crash::AddExceptionBoxDialog(dialogs);
    return win::RunPresenter(*fd, dialogs);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: crash_helper thread-fault|assert|worker-throw|click-throw\n");
    return 2;
  }
  for (crash::InstallStep& step : crash::ProgramInstallSteps())
    crash::AddInstallStep(std::move(step));
  crash::InstallCrashReporter();
  const int status = RunFailingProgram(argv[1]);
  crash::UninstallCrashReporter();
  return status;
}
