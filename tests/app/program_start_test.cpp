#include "app/program_start.h"

#include <gtest/gtest.h>

#include <algorithm>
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
constexpr char kProgram[] = "/opt/vt/velltarvik";

// A task store on disk as the installer may have left it.
enum class Store { Empty, OurTask, TaskForAnotherProgram, Unreadable, Throwing };

class FakePlatform : public StartPlatform {
 public:
  FakePlatform(bool root, bool window_running, Store store)
      : root_(root), window_running_(window_running), store_(store) {
    shell::SetTaskRoot(dir_.Path().string());
    std::filesystem::create_directories(dir_.Path() / "Orvane");
    if (store == Store::OurTask) dir_.Write("Orvane/VTKSkipUAC.task", Task("/OPT/vt/VellTarvik"));
    if (store == Store::TaskForAnotherProgram)
      dir_.Write("Orvane/VTKSkipUAC.task", Task("/usr/bin/other"));
    if (store == Store::Unreadable)
      std::filesystem::create_directories(dir_.Path() / "Orvane/VTKSkipUAC.task");
  }
  ~FakePlatform() override { shell::SetTaskRoot(""); }

  bool IsUserAdmin() override { return root_; }
  std::string ProgramPath() override { return kProgram; }
  bool TaskExists(base::StringView name, base::StringView folder,
                  base::StringView exe_path) override {
    calls.push_back("TaskExists " + base::ToUtf8(name) + " " + base::ToUtf8(folder) + " " +
                    base::ToUtf8(exe_path));
    if (store_ == Store::Throwing) throw std::runtime_error("the task service failed");
    return shell::TaskExists(name, folder, exe_path);
  }
  bool RunTask(base::StringView task_path) override {
    calls.push_back("RunTask " + base::ToUtf8(task_path));
    return task_starts;
  }
  std::optional<int> RunElevated(const std::vector<std::string>& params) override {
    calls.push_back("RunElevated " + params.at(0));
    return pkexec_status;
  }
  bool StartProgramCopy() override {
    calls.push_back("StartProgramCopy");
    return true;
  }
  void KeepElevatedEnvironment() override { calls.push_back("KeepElevatedEnvironment"); }
  bool HasDisplay() override { return display; }
  void ReportStartFailure(const base::String& text) override {
    calls.push_back("ReportStartFailure");
    reported = text;
  }
  std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery&) override {
    calls.push_back("ClaimMainWindow");
    if (window_running_) return nullptr;
    return std::make_unique<Claim>(calls);
  }
  void ActivateMainWindow() override { calls.push_back("ActivateMainWindow"); }
  void HoldRunningMarker() override { calls.push_back("HoldRunningMarker"); }

  Calls calls;
  bool task_starts = true;
  std::optional<int> pkexec_status = 0;
  bool display = true;
  base::String reported;

 private:
  struct Claim : WindowClaim {
    explicit Claim(Calls& calls) : calls(calls) {}
    ~Claim() override { calls.push_back("GiveUpName"); }
    Calls& calls;
  };
  static std::string Task(const std::string& path) {
    return "[Action1]\nType=Exec\nPath=" + path + "\n";
  }

  bool root_, window_running_;
  Store store_;
  test::TempDir dir_;
};

struct Case {
  const char* label;
  bool root;
  bool window_running;
  Store store;
  std::vector<std::string> arguments;
  Calls expected;
};

const std::string kLookUp = "TaskExists VTKSkipUAC \\Orvane /opt/vt/velltarvik";

TEST(ProgramMain, DecidesHowTheProgramStarts) {
  const Case cases[] = {
      {"not root, no task: the prompt",
       false,
       false,
       Store::Empty,
       {},
       {kLookUp, "RunElevated $UAC"}},
      {"not root, our task: the task",
       false,
       false,
       Store::OurTask,
       {"report.txt"},
       {kLookUp, "RunTask \\Orvane\\VTKSkipUAC"}},
      {"not root, a task for another program: the prompt",
       false,
       false,
       Store::TaskForAnotherProgram,
       {},
       {kLookUp, "RunElevated $UAC"}},
      {"not root, a task that cannot be read: the prompt",
       false,
       false,
       Store::Unreadable,
       {},
       {kLookUp, "RunElevated $UAC"}},
      {"not root, a task service that throws: the prompt",
       false,
       false,
       Store::Throwing,
       {},
       {kLookUp, "RunElevated $UAC"}},
      {"not root, a window running: still the prompt",
       false,
       true,
       Store::Empty,
       {},
       {kLookUp, "RunElevated $UAC"}},
      {"root after the prompt: a copy without arguments",
       true,
       false,
       Store::OurTask,
       {"$UAC"},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "GiveUpName", "StartProgramCopy"}},
      {"root, a window running: brought forward",
       true,
       true,
       Store::Empty,
       {},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "ActivateMainWindow"}},
      {"root, a window running, a keyword: brought forward, keyword dropped",
       true,
       true,
       Store::Empty,
       {"report.txt"},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "ActivateMainWindow"}},
      {"root, a window running, after the prompt: brought forward",
       true,
       true,
       Store::Empty,
       {"$UAC"},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "ActivateMainWindow"}},
      {"root, the marker in other case is a keyword",
       true,
       false,
       Store::Empty,
       {"$uac"},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "HoldRunningMarker", "Hook $uac", "GiveUpName"}},
      {"root: the window",
       true,
       false,
       Store::Empty,
       {"report.txt", "more"},
       {"KeepElevatedEnvironment", "ClaimMainWindow", "HoldRunningMarker", "Hook report.txt more", "GiveUpName"}},
  };
  for (const Case& c : cases) {
    FakePlatform platform(c.root, c.window_running, c.store);
    int result = ProgramMain(c.arguments, platform, [&platform](StartContext& ctx) {
      std::string line = "Hook";
      for (const base::String& a : ctx.Arguments()) line += " " + base::ToUtf8(a);
      platform.calls.push_back(line);
      return 7;
    });
    EXPECT_EQ(platform.calls, c.expected) << c.label;
    bool window = std::any_of(c.expected.begin(), c.expected.end(),
                              [](const std::string& call) { return call.starts_with("Hook"); });
    EXPECT_EQ(result, window ? 7 : 0) << c.label;
  }
}

// When root cannot be had, the user is told why and what to do, and the start fails.
TEST(ProgramMain, SaysWhyRootCouldNotBeHadAndFails) {
  struct Failure {
    const char* label;
    Store store;
    bool task_starts;
    std::optional<int> pkexec_status;
    const char16_t* reason;
    bool display = true;
  } cases[] = {
      {"prompt dismissed", Store::Empty, true, 126, u"refused or dismissed"},
      {"no authentication agent", Store::Empty, true, 127, u"polkit authentication agent for this session, is not running"},
      {"pkexec missing", Store::Empty, true, std::nullopt, u"could not be started"},
      {"root copy without the display", Store::Empty, true, kExitNoDisplay,
       u"polkit action is not installed"},
      {"no display anywhere", Store::Empty, true, kExitNoDisplay, u"no display to show", false},
      {"the copy failed", Store::Empty, true, 1, u"ended with status 1"},
      {"the task cannot be run", Store::OurTask, false, 0, u"task for starting without a prompt"},
  };
  for (const Failure& c : cases) {
    FakePlatform platform(false, false, c.store);
    platform.task_starts = c.task_starts;
    platform.pkexec_status = c.pkexec_status;
    platform.display = c.display;
    bool hooked = false;
    EXPECT_EQ(ProgramMain({}, platform, [&hooked](StartContext&) { return hooked = true, 7; }),
              kExitNoRoot)
        << c.label;
    EXPECT_FALSE(hooked);
    EXPECT_EQ(platform.calls.back(), "ReportStartFailure") << c.label;
    EXPECT_NE(platform.reported.find(c.reason), base::String::npos) << c.label;
    // Both ways out are named.
    EXPECT_NE(platform.reported.find(u"scripts/setup.sh"), base::String::npos) << c.label;
    EXPECT_NE(platform.reported.find(u"VTKSkipUAC.task"), base::String::npos) << c.label;
  }
}

// A root copy that was not given a display starts nothing and says so in its exit status,
// which the process that asked for root reports.
TEST(ProgramMain, TheRelaunchWithoutADisplayStartsNoCopy) {
  FakePlatform platform(true, false, Store::Empty);
  platform.display = false;
  EXPECT_EQ(ProgramMain({"$UAC"}, platform, [](StartContext&) { return 7; }), kExitNoDisplay);
  EXPECT_EQ(platform.calls, (Calls{"KeepElevatedEnvironment", "ClaimMainWindow", "GiveUpName"}));
}

TEST(ProgramMainOnThisSystem, ThreadedSecondStartBringsTheFirstWindowForwardAndEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "the window registry is used only as root";
  test::TempDir folder;
  shell::SetRuntimeRoot(folder.Path().string());
  std::vector<shell::WindowRequest> first_got;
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
  base::Dispatcher::Main().ProcessMessages();
  EXPECT_FALSE(hooked);
  EXPECT_EQ(first_got, (std::vector<shell::WindowRequest>{{shell::RequestKind::Activate, 0, {}}}));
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

}  // namespace
}  // namespace vt::app
