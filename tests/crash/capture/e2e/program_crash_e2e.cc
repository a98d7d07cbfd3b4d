// The real program fails, end to end: it runs on a private Xvfb with a FAT disk image and is
// sent SIGSEGV. Its crash reporter shows the exception box (from the crash-dialog process, over
// the frozen main window) with the program's message; Show opens the details, whose call-stack
// tab lists the program's functions and whose report Ctrl+C copies; Close ends the program with
// exit code 1 and leaves the report in the report file beside it. Then, once more with a mail
// server of our own (VT_SMTP_SERVER): Send runs the send assistant, and the typed contact
// details reach the server in a mail whose attachment is the report. First without a window
// manager, then under openbox. Exits non-zero on the first failed check.
//
// VT_CRASH_SCREENSHOTS=<folder> receives screenshots of the box, its details and the assistant.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/temp_dir.h"
#include "support/checks.h"
#include "support/private_desktop.h"
#include "support/program_process.h"
#include "support/save_screen.h"
#include "support/xvfb.h"
// X11 last: its macros would break the headers above.
#include <X11/keysym.h>

#include "support/x_input.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vt::test::PressKey;
using vt::test::ReadFile;
using vt::test::Sleep;
using vt::test::StartProgram;
using vt::test::TypeText;
using vt::test::WaitStatus;
using vt::test::WindowGeometry;

namespace {

constexpr char kMainTitle[] = "Vell Tarvik";
constexpr char kBoxTitle[] = "Vell Tarvik";  // the settings' title bar: the program's name
// The main window, which has the box's title too: the box is the window of that title elsewhere.
WindowGeometry main_window;
constexpr char kAssistantTitle[] = "Send Assistant";

int Run(const std::string& command) {
  return std::system(command.c_str());
}

// The program in a folder of its own (its report file goes beside it) with its language files.
std::string InstallProgram(const vt::test::TempDir& dir) {
  const std::string program = vt::test::InstallProgram(dir, VT_PROGRAM, VT_LANGUAGES);
  const std::string image = dir.Path("fat.img");
  CHECK(Run("truncate -s 16M '" + image + "' && mkfs.fat -F 16 -n CRASHFAT '" + image +
            "' >/dev/null") == 0);
  setenv("VT_DISK_IMAGES", image.c_str(), 1);
  setenv("VT_DEBUG_OUTPUT", "1", 1);  // says when the index is built
  vt::test::UsePrivateFolders(dir);
  return program;
}

void Stop(pid_t pid) {
  vt::test::KillIfOurs(pid);
}

// Starts the program, waits for its window and for its index, and makes it fail; the box.
WindowGeometry StartAndCrash(Display* d, const std::string& program, const std::string& log,
                             pid_t& pid) {
  pid = StartProgram(program, {}, log, vt::test::LogStreams::kOutputAndErrors);
  main_window = vt::test::WaitForNamedWindow(d, kMainTitle, 300, 200, 20000);
  CHECK(main_window.found);
  // Once the index is built and what it brought is drawn, the program idles in its main loop.
  CHECK(vt::test::WaitForLog(log, "index built"));
  CHECK(vt::test::WaitForStillScreen(d, 20000));
  kill(pid, SIGSEGV);
  const WindowGeometry box =
      vt::test::WaitForNamedWindow(d, kBoxTitle, 300, 80, 20000, main_window);
  CHECK(box.found);
  if (box.found) {
    // The message stands at the left in the top rows, dark on the face.
    CHECK(vt::test::ShowsDark(d, box.x + 40, box.y + 35, box.width / 2, 25, 40));
    vt::test::MovePointer(d, box.x + box.width / 2, box.y + 12);
    // The box takes the keyboard focus once it is mapped.
    CHECK(vt::test::WaitForFocus(d, box));
  }
  return box;
}

// How long the report may take to be complete: its call stacks come slowly in a sanitizer build.
constexpr int kReportLimitMs = 60000;

// The call-stack lines of the failing thread name the program's main loop.
bool NamesMainLoop(const std::string& report) {
  return report.find("main thread") != std::string::npos &&
         report.find("velltarvik") != std::string::npos &&
         report.find(" main\r\n") != std::string::npos;
}

// The process has ended (it is not reaped: WaitStatus still gets its status).
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// After Close the program completes its report, saves it and ends. The completion may still be
// walking the other threads and listing the modules and processes, which in a sanitizer build on
// a busy machine takes as long as the report took to reach the box; so the wait follows the
// end's steps: the saved report (or the end, where nothing is saved) as long as the report may
// take, then the end, which follows the save at once. The status, or -1.
int WaitForTheEnd(pid_t pid, const std::string& report_file) {
  vt::test::WaitUntil([&] { return Ended(pid) || NamesMainLoop(ReadFile(report_file)); },
                      kReportLimitMs, 100);
  return WaitStatus(pid, 20000);
}

// Show, the call-stack tab, Ctrl+C; then Close ends the program with exit code 1.
void CloseRound(Display* d, const std::string& suffix) {
  vt::test::TempDir dir;
  const std::string program = InstallProgram(dir);
  pid_t pid = 0;
  const WindowGeometry box = StartAndCrash(d, program, dir.Path("program.log"), pid);
  if (!box.found) return Stop(pid);
  vt::test::SaveCrashScreenshot(d, "crash_box" + suffix + ".png");
  // Send has the focus; Show is next.
  vt::test::PressKey(d, XK_Tab);
  vt::test::PressKey(d, XK_Return);
  const WindowGeometry details =
      vt::test::WaitForNamedWindow(d, kBoxTitle, 300, box.height + 300, 10000, main_window);
  CHECK(details.found);
  if (details.found) {
    vt::test::MovePointer(d, details.x + details.width / 2, details.y + 12);
    CHECK(vt::test::WaitForFocus(d, details));
    for (int i = 0; i < 3; ++i) vt::test::PressKey(d, XK_Tab);
    vt::test::PressKey(d, XK_Right);
    CHECK(vt::test::ShowsDark(d, details.x + 20, details.y + box.height + 60, details.width - 40,
                              60, 100));
    vt::test::SaveCrashScreenshot(d, "crash_callstack" + suffix + ".png");
  }
  // Ctrl+C copies the report as the box has it: until its call stacks are complete (slowly in a
  // sanitizer build) they hold a placeholder, so copy again until they are there.
  std::string copied;
  for (const auto end = Clock::now() + std::chrono::milliseconds(kReportLimitMs);
       !NamesMainLoop(copied) && Clock::now() < end; Sleep(500)) {
    vt::test::PressKey(d, XK_c, XK_Control_L);
    copied = vt::test::ClipboardText();
  }
  CHECK(NamesMainLoop(copied));
  if (const char* keep = std::getenv("VT_CRASH_REPORT_COPY")) std::ofstream(keep) << copied;
  // Close: the last of the right-hand buttons.
  const WindowGeometry now =
      vt::test::FindNamedWindow(d, DefaultRootWindow(d), kBoxTitle, main_window);
  const std::string report_file = dir.Path("home/.local/state/velltarvik/bugreport.txt");
  vt::test::PressKey(d, XK_Escape);
  const int status = WaitForTheEnd(pid, report_file);
  CHECK(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 1)
    std::fprintf(stderr, "status %d at %dx%d\n%s\n", status, now.width, now.height,
                 ReadFile(dir.Path("program.log")).c_str());
  const std::string report = ReadFile(report_file);
  CHECK(NamesMainLoop(report));
  Stop(pid);
}

// aiosmtpd in clear text without a login (the receiver of the delivery tests); its port.
struct MailServer {
  pid_t pid = -1;
  int input = -1;
  int port = 0;
  bool Start(const std::string& out) {
    const char* source = std::getenv("VT_SOURCE_DIR");
    const std::string script = std::string(source ? source : VT_SOURCE_DIR_FALLBACK) +
                               "/tests/crash/delivery/smtp_receiver.py";
    int in[2], reply[2];
    if (pipe(in) != 0 || pipe(reply) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(reply[1], 1);
      close(in[1]);
      close(reply[0]);
      execl("/usr/bin/python3", "python3", script.c_str(), out.c_str(), "-", "-",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(reply[1]);
    input = in[1];
    FILE* f = fdopen(reply[0], "r");
    char line[64] = {};
    if (f && std::fgets(line, sizeof line, f)) std::sscanf(line, "port %d", &port);
    if (f) std::fclose(f);
    return port > 0;
  }
  ~MailServer() {
    if (input >= 0) close(input);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

// The send assistant's form after `before` (each form is a window of its own), once it holds
// the keyboard focus.
WindowGeometry NextForm(Display* d, const WindowGeometry& before) {
  const WindowGeometry form =
      vt::test::WaitForNamedWindow(d, kAssistantTitle, 200, 100, 20000, before);
  return vt::test::WaitForFocus(d, form) ? form : WindowGeometry{};
}

// Whether, within the time a send may take, `box` is the only viewable window of the process
// that shows it.
bool OnlyWindowOfItsProcessLeft(Display* d, const WindowGeometry& box) {
  long pid = -1;
  for (const vt::test::TopWindow& w : vt::test::TopWindows(d))
    if (w.id == box.window) pid = w.pid;
  if (pid == -1) return false;
  return vt::test::WaitUntil(
      [&] {
        for (const vt::test::TopWindow& w : vt::test::TopWindows(d))
          if (w.pid == pid && w.viewable && w.id != box.window) return false;
        return true;
      },
      kReportLimitMs, 100);
}

// Send runs the send assistant; what is typed there reaches the mail server with the report.
void SendRound(Display* d) {
  vt::test::TempDir dir;
  const std::string program = InstallProgram(dir);
  fs::create_directories(dir.Path("mail"));
  MailServer server;
  CHECK(server.Start(dir.Path("mail")));
  if (server.port <= 0) return;
  setenv("VT_SMTP_SERVER", ("127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
  pid_t pid = 0;
  const WindowGeometry box = StartAndCrash(d, program, dir.Path("program.log"), pid);
  unsetenv("VT_SMTP_SERVER");
  if (!box.found) return Stop(pid);
  PressKey(d, XK_Return);  // Send has the focus
  const WindowGeometry contact = NextForm(d, WindowGeometry{});
  CHECK(contact.found);
  TypeText(d, "Jo Doe");  // the contact form: name, address, remember me, Continue
  PressKey(d, XK_Tab);
  TypeText(d, "jo@example.org");
  vt::test::SaveCrashScreenshot(d, "crash_contact.png");
  PressKey(d, XK_Tab);
  PressKey(d, XK_Tab);
  PressKey(d, XK_Return);
  const WindowGeometry details = NextForm(d, contact);
  CHECK(details.found);
  TypeText(d, "Searched for a file");  // the details form: the memo, then Continue
  PressKey(d, XK_Tab);
  PressKey(d, XK_Return);
  CHECK(NextForm(d, details).found);
  vt::test::SaveCrashScreenshot(d, "crash_screenshot_form.png");
  PressKey(d, XK_Return);  // the screenshot form ("attach" ticked): Continue has the focus
  const std::string mail = dir.Path("mail/mail-1.json");
  vt::test::WaitUntil([&] { return fs::exists(mail); }, 40000, 100);
  const std::string received = ReadFile(mail);
  CHECK(!received.empty());
  if (const char* keep = std::getenv("VT_CRASH_MAIL_COPY")) std::ofstream(keep) << received;
  CHECK(received.find("Jo Doe") != std::string::npos);
  CHECK(received.find("bugreport.txt") != std::string::npos);
  CHECK(received.find("screenshot.png") != std::string::npos);
  // The send ends after the mail has arrived, and its progress window closes; then the box is
  // the presenter's only window and takes the keys again: Escape closes the program.
  CHECK(OnlyWindowOfItsProcessLeft(d, box));
  CHECK(vt::test::WaitForFocus(d, box));
  PressKey(d, XK_Escape);
  const int status = WaitForTheEnd(pid, dir.Path("home/.local/state/velltarvik/bugreport.txt"));
  CHECK(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1);
  if (received.empty() || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 1)
    std::fprintf(stderr, "status %d\n%s\n", status, ReadFile(dir.Path("program.log")).c_str());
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
  CloseRound(d, "");
  SendRound(d);
  {
    vt::test::Openbox openbox;
    if (openbox.Start(d))
      CloseRound(d, "_openbox");
    else
      std::fprintf(stderr, "openbox could not start; the managed round is skipped\n");
  }
  XCloseDisplay(d);
  return vt::test::ReportChecks();
}
