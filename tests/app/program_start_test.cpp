/*
 * Checks how ProgramMain starts the program: it claims the main window, finds out how the disks
 * can be read, asks for the volume helper when it must, and runs the hook, whose result becomes
 * its own. FakePlatform scripts the system's answers and records the calls in order, so a test
 * compares one list. Other tests take VolumeNoteText alone, the real SystemStartPlatform, and the
 * watch on the helper's socket. The task root, the runtime root and the end callback are shared by
 * the whole process, so tests that change them set them again before they end.
 */
#include "app/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/system_start_platform.h"
#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "platform/shell/runtime_folder.h"
#include "platform/shell/task_store.h"
#include "platform/shell/window_registry.h"

namespace vt::app {
namespace {

using Calls = std::vector<std::string>;
constexpr char kHelper[] = "/opt/vt/velltarvik-volumes";

// A task store on disk as the installer may have left it.
enum class Store { Empty, OurTask, TaskForAnotherProgram, Unreadable, Throwing };

// The tables fill this by position, so the order of the fields matters: {false, false, true} means
// that a window runs already, and {true} that the root side serves.
struct StartSetup {
  bool helper_running = false;  // the root side of a split start serves
  bool disks_readable = false;
  bool window_running = false;
  Store store = Store::Empty;
};

// Answer(true) is a helper that was started but never became complete, which the notes report as a
// refusal or an early end; Answer(false) is one that could not be started at all.
HelperAnswer Answer(bool started, bool complete = false, std::string refused = {},
                    bool outdated = false, bool busy = false) {
  HelperAnswer a;
  a.started = started;
  a.complete = complete;
  a.refused = std::move(refused);
  a.outdated = outdated;
  a.busy = busy;
  return a;
}

// Stands in for the system but looks tasks up with the real shell::TaskExists, on a store in a
// temporary folder. The store is found through the process-wide task root, so only one instance
// may live at a time.
class FakePlatform : public StartPlatform {
 public:
  explicit FakePlatform(const StartSetup& setup) : setup_(setup) {
    shell::SetTaskRoot(dir_.Path().string());
    std::filesystem::create_directories(dir_.Path() / "Orvane");
    // This path differs from kHelper in letter case only, and the table still expects the task
    // route, so the comparison of paths has to ignore case.
    if (setup.store == Store::OurTask)
      dir_.Write("Orvane/VTKSkipUAC.task", Task("/OPT/vt/VellTarvik-Volumes"));
    if (setup.store == Store::TaskForAnotherProgram)
      dir_.Write("Orvane/VTKSkipUAC.task", Task("/opt/vt/velltarvik"));
    // A folder in the task file's place cannot be read as a file, not even by root, so the case
    // holds whoever runs the tests.
    if (setup.store == Store::Unreadable)
      std::filesystem::create_directories(dir_.Path() / "Orvane/VTKSkipUAC.task");
  }
  // The body runs before dir_ is destroyed, so the task root stops pointing at the folder before
  // the folder goes.
  ~FakePlatform() override { shell::SetTaskRoot(""); }

  bool HelperRunning() override { return setup_.helper_running; }
  bool DisksReadable() override { return setup_.disks_readable; }
  std::string HelperPath() override { return kHelper; }
  bool TaskExists(base::StringView name, base::StringView folder,
                  base::StringView exe_path) override {
    calls.push_back("TaskExists " + base::ToUtf8(name) + " " + base::ToUtf8(folder) + " " +
                    base::ToUtf8(exe_path));
    // Thrown after the call is recorded, so the expected list still holds the look-up. ProgramMain
    // has to catch it and go on to the prompt.
    if (setup_.store == Store::Throwing) throw std::runtime_error("the task service failed");
    return shell::TaskExists(name, folder, exe_path);
  }
  HelperAnswer AskForHelper(HelperRoute route) override {
    // Indexed by the value of HelperRoute, so the names must stay in the order of the enumerators.
    const char* names[] = {"running", "task", "prompt"};
    calls.push_back(std::string("AskForHelper ") + names[static_cast<int>(route)]);
    return answer;
  }
  // Null tells ProgramMain that another start holds the window; otherwise the returned object
  // holds the claim for as long as it lives.
  std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery&) override {
    calls.push_back("ClaimMainWindow");
    if (setup_.window_running) return nullptr;
    return std::make_unique<Claim>(calls);
  }
  void ActivateMainWindow() override { calls.push_back("ActivateMainWindow"); }
  void HoldRunningMarker() override { calls.push_back("HoldRunningMarker"); }

  Calls calls;
  // The default is a helper that started and is complete, so cases that set no answer expect an
  // empty volume note.
  HelperAnswer answer = Answer(true, true);

 private:
  // Records its own destruction. GiveUpName after Hook in a list shows that the claim was kept
  // while the hook ran. It refers to the platform's list and so must not outlive the platform.
  struct Claim : WindowClaim {
    explicit Claim(Calls& calls) : calls(calls) {}
    ~Claim() override { calls.push_back("GiveUpName"); }
    Calls& calls;
  };
  static std::string Task(const std::string& path) {
    return "[Action1]\nType=Exec\nPath=" + path + "\n";
  }

  StartSetup setup_;
  test::TempDir dir_;
};

// The look-up as TaskExists records it: task name, folder with its leading backslash, then the
// helper's path. In the store this is the file Orvane/VTKSkipUAC.task.
const std::string kLookUp = "TaskExists VTKSkipUAC \\Orvane /opt/vt/velltarvik-volumes";
const Calls kClaimed = {"ClaimMainWindow", "HoldRunningMarker"};

// Takes the first list by value, so the shared kClaimed stays as it is when a case appends to it.
Calls Then(Calls first, const Calls& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The window is claimed before anything is asked for, so a second start never prompts; the
// helper is asked for only when this process cannot open the disks itself.
TEST(ProgramMain, DecidesHowTheDisksAreReached) {
  const struct {
    const char* label;
    StartSetup setup;
    std::vector<std::string> arguments;
    Calls expected;
  } cases[] = {
      {"the window runs already",
       {false, false, true},
       {"x"},
       {"ClaimMainWindow", "ActivateMainWindow"}},
      {"root or the disk group",
       {false, true},
       {"report.txt", "more"},
       Then(kClaimed, {"Hook report.txt more", "GiveUpName"})},
      {"split start: the root side serves",
       {true, false},
       {},
       Then(kClaimed, {"AskForHelper running", "Hook", "GiveUpName"})},
      {"a user, no task: the prompt",
       {false, false, false, Store::Empty},
       {},
       Then(kClaimed, {kLookUp, "AskForHelper prompt", "Hook", "GiveUpName"})},
      {"a user with the helper's task",
       {false, false, false, Store::OurTask},
       {},
       Then(kClaimed, {kLookUp, "AskForHelper task", "Hook", "GiveUpName"})},
      {"a task for another program",
       {false, false, false, Store::TaskForAnotherProgram},
       {},
       Then(kClaimed, {kLookUp, "AskForHelper prompt", "Hook", "GiveUpName"})},
      {"an unreadable task store",
       {false, false, false, Store::Unreadable},
       {},
       Then(kClaimed, {kLookUp, "AskForHelper prompt", "Hook", "GiveUpName"})},
      {"a failing task service",
       {false, false, false, Store::Throwing},
       {},
       Then(kClaimed, {kLookUp, "AskForHelper prompt", "Hook", "GiveUpName"})},
  };
  for (const auto& c : cases) {
    FakePlatform platform(c.setup);
    int result = ProgramMain(c.arguments, platform, [&platform](StartContext& ctx) {
      std::string line = "Hook";
      for (const base::String& a : ctx.Arguments()) line += " " + base::ToUtf8(a);
      platform.calls.push_back(line);
      EXPECT_EQ(ctx.VolumeNote(), u"");
      // Any value but 0 would do: it tells the hook's result, passed through, from the 0 of a
      // start that found the window taken.
      return 7;
    });
    EXPECT_EQ(platform.calls, c.expected) << c.label;
    EXPECT_EQ(result, c.setup.window_running ? 0 : 7) << c.label;
  }
}

// A helper that cannot be had does not end the start: the window opens and says why.
TEST(ProgramMain, AHelperThatCannotBeHadIsNamedInTheStatusLine) {
  // The reason is only a part of the note, looked for after the common beginning. An empty setup
  // leads to the prompt, since no task is in the store; OurTask leads to the task route.
  const struct {
    const char* label;
    StartSetup setup;
    HelperAnswer answer;
    const char16_t* reason;
  } cases[] = {
      // A refusal names what grants the reading.
      {"prompt refused",
       {},
       Answer(true),
       u"request for root rights was refused or could not be shown. The prompt needs a polkit "
       u"authentication agent"},
      {"no pkexec", {}, Answer(false), u"pkexec could not be started"},
      {"task refused",
       {false, false, false, Store::OurTask},
       Answer(true),
       u"task for the volume helper was refused. The task file is there; reading them also needs "
       u"a sudoers rule for /usr/local/libexec/velltarvik/velltarvik-volumes (README, "
       u"Privileges)."},
      {"task not runnable",
       {false, false, false, Store::OurTask},
       Answer(false),
       u"task could not be run"},
      {"split helper ended", {true}, Answer(true), u"volume helper ended"},
      {"a helper a user could replace",
       {},
       Answer(false, false, "the folder /opt/vt may be written by users other than root"),
       u"not started, the folder /opt/vt may be written by users other than root; run "
       u"scripts/setup.sh."},
      {"a helper of another version",
       {false, false, false, Store::OurTask},
       Answer(true, true, "", true),
       u"another version than the program; run scripts/setup.sh."},
      {"another session's helper",
       {},
       Answer(true, false, "", false, true),
       u"another copy of the program holds the volume helper for this user."},
  };
  for (const auto& c : cases) {
    FakePlatform platform(c.setup);
    platform.answer = c.answer;
    base::String note;
    // The comma expression keeps the note for the checks below and still returns 7, which shows
    // that the hook ran despite the failed helper.
    EXPECT_EQ(ProgramMain({}, platform,
                          [&note](StartContext& ctx) { return note = ctx.VolumeNote(), 7; }),
              7)
        << c.label;
    EXPECT_TRUE(note.starts_with(u"Volumes that need root rights cannot be read: ")) << c.label;
    EXPECT_NE(note.find(c.reason), base::String::npos) << c.label;
  }
}

// A refused helper's note names what is missing for the way it was asked: sudo is asked only
// when the task file is there, so there the rule is missing; without the task file a rule alone
// is never asked, and a prompt that was started needs the desktop's polkit agent.
TEST(VolumeNoteText, NamesWhatIsMissingForTheRouteTaken) {
  const base::String task = u"/etc/velltarvik/tasks/Orvane/VTKSkipUAC.task";
  const base::String rule =
      u"a sudoers rule for /usr/local/libexec/velltarvik/velltarvik-volumes (README, Privileges).";
  const base::String without_prompt =
      u"Without a prompt, reading them is granted by the task file " + task + u" together with " +
      rule;
  const struct {
    const char* label;
    HelperRoute route;
    bool started;
    base::String note;  // after "Volumes that need root rights cannot be read: "
  } cases[] = {
      {"task file, sudo refused", HelperRoute::kTask, true,
       u"the administrator's task for the volume helper was refused. The task file is there; "
       u"reading them also needs " +
           rule},
      {"task file, sudo not run", HelperRoute::kTask, false,
       u"the administrator's task could not be run. The task file is there; reading them also "
       u"needs " +
           rule},
      {"no task file, prompt refused or no agent", HelperRoute::kPrompt, true,
       u"the request for root rights was refused or could not be shown. The prompt needs a "
       u"polkit authentication agent on the desktop. " +
           without_prompt},
      {"no task file, no pkexec", HelperRoute::kPrompt, false,
       u"pkexec could not be started. " + without_prompt},
  };
  // The expected notes hold the task file's full path, which depends on the task root, so the root
  // is set before the texts are built.
  shell::SetTaskRoot("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(VolumeNoteText(c.route, Answer(c.started)),
              u"Volumes that need root rights cannot be read: " + c.note);
  }
}

TEST(ProgramMainOnThisSystem, ThreadedSecondStartBringsTheFirstWindowForwardAndEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "a user's start would ask for the volume helper";
  test::TempDir folder;
  // A runtime folder of its own keeps this test from meeting a window of a program that really
  // runs on the machine.
  shell::SetRuntimeRoot(folder.Path().string());
  std::vector<shell::WindowRequest> first_got;
  // The test plays the first start itself, claiming the same class and title that ProgramMain will
  // ask for.
  auto first = shell::WindowRegistration::Claim(
      {kMainWindowClass, kMainWindowTitle},
      [&first_got](const shell::WindowRequest& r) { first_got.push_back(r); });
  ASSERT_TRUE(first);
  SystemStartPlatform platform;
  bool hooked = false;
  EXPECT_EQ(ProgramMain({"report.txt"}, platform,
                        [&hooked](StartContext&) {
                          hooked = true;
                          return 7;
                        }),
            0);
  // The second start's request reaches the first window through the main dispatcher, so it has to
  // be processed before first_got is read.
  base::Dispatcher::Main().ProcessMessages();
  EXPECT_FALSE(hooked);
  EXPECT_EQ(first_got, (std::vector<shell::WindowRequest>{{shell::RequestKind::Activate, 0, {}}}));
  // Gives the name up, so the next start can claim it and reaches the hook.
  first.reset();
  EXPECT_EQ(ProgramMain({}, platform,
                        [&hooked](StartContext&) {
                          hooked = true;
                          return 7;
                        }),
            7);
  EXPECT_TRUE(hooked);
  shell::SetRuntimeRoot("");
}

// What sudo would run as root for the task is the task's own path: a file there that a user could
// replace is never started, and the status line says why.
TEST(SystemStartPlatform, ATaskNamingAProgramAUserCouldReplaceIsNotRun) {
  test::TempDir store;
  shell::SetTaskRoot(store.Path().string());
  std::filesystem::create_directories(store.Path() / "Orvane");
  store.Write("helper", "#!/bin/sh\n");
  // Run by root, the new file would belong to root and pass the ownership check, so it is given to
  // another user. Run by a user, it already has an owner other than root.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(store.Path("helper").c_str(), 54321, 54321), 0);
  }
  store.Write("Orvane/VTKSkipUAC.task",
              "[Action1]\nType=Exec\nPath=" + store.Path("helper") + "\n");
  SystemStartPlatform platform;
  HelperAnswer answer = platform.AskForHelper(HelperRoute::kTask);
  shell::SetTaskRoot("");
  EXPECT_FALSE(answer.started);
  EXPECT_NE(answer.refused.find(" is not root's"), std::string::npos) << answer.refused;
  EXPECT_NE(VolumeNoteText(HelperRoute::kTask, answer).find(u"run scripts/setup.sh"),
            base::String::npos);
}

// The helper's end is seen without reading its socket (its records stay for their reader) and
// reported on the main thread.
TEST(HelperEnd, AHelperThatClosesItsEndIsReportedOnTheMainThread) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  base::Fd ours(pair[0]), helper(pair[1]);
  int ended = 0;
  OnHelperEnded([&ended] { ++ended; });
  // The watch gets a duplicate of the descriptor, so the test keeps its own end open and can read
  // from it afterwards.
  WatchHelperEnd(base::Fd(::fcntl(ours.get(), F_DUPFD_CLOEXEC, 0)));
  // Sent before the close, so the end has to be noticed while a record still waits in the socket.
  ASSERT_EQ(::send(helper.get(), "record", 6, 0), 6);
  helper.Close();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto& main = base::Dispatcher::Main();
  // Waits only when no message was processed, so work already queued is handled without delay.
  while (ended == 0 && std::chrono::steady_clock::now() < until)
    if (main.ProcessMessages() == 0) main.WaitForWork(10);
  EXPECT_EQ(ended, 1);
  char record[16];
  // All 6 bytes of "record" are still there, so the watch noticed the end without taking them.
  EXPECT_EQ(::recv(ours.get(), record, sizeof record, 0), 6);
  // The callback refers to the local `ended`, so it is removed before that variable goes out of
  // scope.
  OnHelperEnded(nullptr);
}

}  // namespace
}  // namespace vt::app
