// The look-ahead of a read of many changes: its lookups run on threads the program knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread_start.h"
#include "engine/disk_object.h"
#include "engine/support/fake_volume.h"
#include "engine/support/temp_dir.h"
#include "platform/watch/scripted_source.h"

namespace vt::engine {
namespace {

std::mutex g_m;
std::vector<std::string> g_started;

void NotingRun(const base::ThreadStartInfo& info, const std::function<void()>& routine) {
  {
    std::lock_guard g(g_m);
    g_started.push_back(info.name);
  }
  routine();
}

class LookAheadThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    g_started.clear();
    base::SetThreadHooks({&NotingRun, nullptr});
  }
  void TearDown() override { base::SetThreadHooks({}); }
};

// Each lookup thread of a large read starts through the program's thread routine, named, so a
// fault in one is reported with its thread (a thread the routine never saw has no report).
TEST_F(LookAheadThreaded, ItsLookupsRunOnNamedThreadsOfTheProgram) {
  test::TempDir dir;
  const std::u16string root = base::FromUtf8(dir.Path().string());
  auto disk = test::FakeVolume(root);
  auto script = watch::ChangeScript::Make();
  disk->StartWatching(script->Factory());
  ASSERT_TRUE(disk->Watcher()->WaitUntilWatching(10000));
  constexpr int kFiles = 40;  // more than a read needs for the look-ahead
  std::vector<watch::ScriptEntry> read;
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(dir.File("f" + std::to_string(i))) << "x";
    read.push_back({watch::kAdded, u"f" + base::IntToStr(i)});
  }
  script->PushRead(read);
  ASSERT_TRUE(script->WaitUntilDrained(10000));
  ASSERT_TRUE(test::RunUntil(base::Dispatcher::Main(), [&] {
    base::LockGuard hold(disk->Mutex());
    return disk->Items.size() == size_t(kFiles);
  }));
  disk.reset();  // stops and joins the watcher before the hooks go
  std::lock_guard g(g_m);
  EXPECT_EQ(std::count(g_started.begin(), g_started.end(), "change look-ahead"), 8);
}

}  // namespace
}  // namespace vt::engine
