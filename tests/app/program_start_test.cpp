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
  void RunTask(base::StringView task_path) override {
    calls.push_back("RunTask " + base::ToUtf8(task_path));
  }
  void RunElevated(const std::vector<std::string>& params) override {
    calls.push_back("RunElevated " + params.at(0));
  }
  void StartProgramCopy() override { calls.push_back("StartProgramCopy"); }
  std::unique_ptr<WindowClaim> ClaimMainWindow(WindowDelivery&) override {
    calls.push_back("ClaimMainWindow");
    if (window_running_) return nullptr;
    return std::make_unique<Claim>(calls);
  }
  void ActivateMainWindow() override { calls.push_back("ActivateMainWindow"); }
  void HoldRunningMarker() override { calls.push_back("HoldRunningMarker"); }

  Calls calls;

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
       {"ClaimMainWindow", "GiveUpName", "StartProgramCopy"}},
      {"root, a window running: brought forward",
       true,
       true,
       Store::Empty,
       {},
       {"ClaimMainWindow", "ActivateMainWindow"}},
      {"root, a window running, a keyword: brought forward, keyword dropped",
       true,
       true,
       Store::Empty,
       {"report.txt"},
       {"ClaimMainWindow", "ActivateMainWindow"}},
      {"root, a window running, after the prompt: brought forward",
       true,
       true,
       Store::Empty,
       {"$UAC"},
       {"ClaimMainWindow", "ActivateMainWindow"}},
      {"root, the marker in other case is a keyword",
       true,
       false,
       Store::Empty,
       {"$uac"},
       {"ClaimMainWindow", "HoldRunningMarker", "Hook $uac", "GiveUpName"}},
      {"root: the window",
       true,
       false,
       Store::Empty,
       {"report.txt", "more"},
       {"ClaimMainWindow", "HoldRunningMarker", "Hook report.txt more", "GiveUpName"}},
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
