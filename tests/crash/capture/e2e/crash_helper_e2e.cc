// The crash reporter catches every way the helper program fails, end to end on a private Xvfb:
// a fault on a thread that a library started with every signal blocked, a failed assertion (the
// C library's abort), an exception escaping a worker and one thrown by a click handler. Each
// gives the exception box, whose Ctrl+C copies the exception's message. Escape goes on after
// the exceptions; after the fault and the abort it closes the program (exit code 1), which
// leaves the report file with the message. Exits non-zero on the first failed check.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/temp_dir.h"
#include "support/checks.h"
#include "support/program_process.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include <X11/keysym.h>

#include "support/x_input.h"

namespace fs = std::filesystem;
using vt::test::ReadFile;
using vt::test::WaitStatus;

namespace {

constexpr char kBoxTitle[] = "Vell Tarvik";  // the box title the built-in settings give

struct Failure {
  const char* mode;
  const char* message;  // the exception's message, which Ctrl+C copies from the box
  bool fatal;           // it cannot continue: Escape closes the program (exit code 1)
};

void Stop(pid_t pid) {
  if (WaitStatus(pid, 0) != -1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void Round(Display* d, const Failure& f) {
  std::fprintf(stderr, "mode %s\n", f.mode);
  vt::test::TempDir dir;
  const std::string helper = dir.Path("crash_helper");
  fs::copy_file(VT_CRASH_HELPER, helper);
  vt::test::UsePrivateFolders(dir);  // the report goes to the state folder of this home
  const pid_t pid = vt::test::StartProgram(helper, {f.mode}, dir.Path("helper.log"));
  const vt::test::WindowGeometry box = vt::test::WaitForNamedWindow(d, kBoxTitle, 300, 80, 30000);
  CHECK(box.found);
  if (!box.found) {
    std::fprintf(stderr, "status %d\n%s\n", WaitStatus(pid, 0),
                 ReadFile(dir.Path("helper.log")).c_str());
    return Stop(pid);
  }
  vt::test::MovePointer(d, box.x + box.width / 2, box.y + 12);
  // The box takes the keyboard focus once it is mapped.
  CHECK(vt::test::WaitForFocus(d, box));
  // Ctrl+C again until the clipboard has it: the box may take it late on a busy machine.
  std::string copied;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       copied.find(f.message) == std::string::npos && std::chrono::steady_clock::now() < end;
       vt::test::Sleep(300)) {
    vt::test::PressKey(d, XK_c, XK_Control_L);
    copied = vt::test::ClipboardText();
  }
  CHECK(copied.find(f.message) != std::string::npos);
  if (copied.find(f.message) == std::string::npos)
    std::fprintf(stderr, "copied: %s\n", copied.c_str());
  vt::test::PressKey(d, XK_Escape);
  if (!f.fatal) return Stop(pid);  // Escape continued the program
  const int status = WaitStatus(pid, 30000);
  CHECK(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const std::string report = ReadFile(dir.Path("home/.local/state/velltarvik/bugreport.txt"));
  CHECK(report.find(f.message) != std::string::npos);
  if (status == -1 || !WIFEXITED(status) || report.find(f.message) == std::string::npos)
    std::fprintf(stderr, "status %d\n%s\n%s\n", status, report.c_str(),
                 ReadFile(dir.Path("helper.log")).c_str());
  Stop(pid);
}

}  // namespace

int main() {
  vt::test::Xvfb xvfb;
  if (!xvfb.Start("1024x768x24")) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  Display* d = XOpenDisplay(xvfb.display().c_str());
  if (!d) return 1;
  const Failure failures[] = {
      {"thread-fault", "Access violation at address", true},
      {"assert", "Assertion `IndexIsSorted()' failed", true},
      {"worker-throw", "thrown on a worker", false},
      {"click-throw", "thrown by a click", false},
  };
  for (const Failure& f : failures) Round(d, f);
  XCloseDisplay(d);
  return vt::test::ReportChecks();
}
