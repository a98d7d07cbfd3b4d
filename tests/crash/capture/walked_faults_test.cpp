// Faults whose crashed thread is hard to walk, reported end to end in forked children on the
// console: code under hostile unwind tables, and a handler that faults while its signal
// interrupts the program's own function.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "base/temp_dir.h"
#include "base/thread_start.h"
#include "child_process.h"
#include "crash/capture/dispatch.h"
#include "crash/capture/intercept_steps.h"
#include "crash/core/qe_settings.h"
#include "crash/core/settings_modules.h"
#include "crash/core/settings_stream_builder.h"
#include "fault_code.h"

namespace vt::crash {

// Outside the anonymous namespace: the report names the functions the test program exports.
__attribute__((noinline)) void CallsThroughTheHostileTable(void (*function)()) {
  function();
  asm volatile("");
}

std::atomic<bool> g_spinning{false}, g_stop{false};

__attribute__((noinline)) void FaultingHandler(int) {
  test::WriteThroughNull();
  asm volatile("");
}

// Runs until the signal comes: the signal interrupts one of its own instructions, no call.
__attribute__((noinline)) void SpinsUntilSignalled() {
  g_spinning = true;
  while (!g_stop.load(std::memory_order_relaxed)) asm volatile("");
}

__attribute__((noinline)) void CallsTheSpinner() {
  SpinsUntilSignalled();
  asm volatile("");
}

namespace {

using test::KilledBy;
using test::RunInChild;

// The reporter as the program runs it, with the console, saving its report to `file`.
void InstallReporterSavingTo(const std::string& file) {
  SetSettingsResourceLookup([file](ModuleHandle) -> std::optional<std::string> {
    return test::StreamBuilder()
        .Bool("AutoSave", true)
        .Bool("AutoSaveIfNotSent", true)
        .Text("BugRepFile", file)
        .End();
  });
  SetMainSettings(std::make_shared<TIQESettings>(0));
  StartHandlerThread();
  for (const InstallStep& step : InterceptInstallSteps()) step.install();
}

// The stack lines of the thread whose section title starts with `title`.
std::string ThreadSection(const std::string& report, const std::string& title) {
  const size_t at = report.find("\n" + title);
  if (at == std::string::npos) return std::string();
  const size_t end = report.find("\n\n", at + 1);
  return report.substr(at + 1, end == std::string::npos ? end : end - at - 1);
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A copy of the hostile library with the expression's length set to 2^64 - 11.
std::string HostileLibraryCopy(const vt::test::TempDir& dir) {
  std::ifstream in(VT_HOSTILE_UNWIND, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string placeholder = "\x0f\x8a\x80\x80\x80\x80\x80\x80\x80\x80" + std::string(1, '\0');
  const std::string wrapping = "\x0f\xf5\xff\xff\xff\xff\xff\xff\xff\xff\x01";
  const size_t at = bytes.find(placeholder);
  if (at == std::string::npos) return std::string();
  bytes.replace(at, wrapping.size(), wrapping);
  dir.Write("libhostile_unwind.so", bytes);
  return dir.Path("libhostile_unwind.so");
}

// The table of the faulting function names register 0x80000000, or skips back onto its own rule
// for ever: the walk refuses it, and the report shows the thread, the function that faulted
// and its caller, found on the stack.
TEST(WalkedFaults, AFaultUnderAHostileUnwindTableIsReported) {
  VT_SKIP_UNDER_SANITIZERS();
  vt::test::TempDir dir;
  const std::string library = HostileLibraryCopy(dir);
  ASSERT_FALSE(library.empty());
  for (const char* function : {"vt_fault_under_register_rule", "vt_fault_under_expression_rule"}) {
    SCOPED_TRACE(function);
    const std::string file = dir.Path(std::string(function) + ".txt");
    // A walk that spins never gets the report out: the reporter's watchdog (or the child's own
    // time limit) ends the child first.
    auto result = RunInChild(
        [&] {
          void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
          auto* faulting = reinterpret_cast<void (*)()>(handle ? dlsym(handle, function) : nullptr);
          if (!faulting) return;
          InstallReporterSavingTo(file);
          base::StartThread("qa hostile", [&] { CallsThroughTheHostileTable(faulting); }).join();
        },
        60);
    EXPECT_TRUE(KilledBy(result, SIGSEGV)) << result.status << "\n" << result.output;
    const std::string section = ThreadSection(result.output, "qa hostile (");
    EXPECT_TRUE(Holds(section, function)) << result.output;
    EXPECT_TRUE(Holds(section, "CallsThroughTheHostileTable")) << result.output;
    EXPECT_TRUE(Holds(dir.Read(std::string(function) + ".txt"), "qa hostile ("));
  }
}

// The fault lies in a handler: the report's stack holds the handler, the function the signal
// interrupted (as the instruction it stopped at, not a return address), and that one's caller.
TEST(WalkedFaults, AFaultInASignalHandlerKeepsTheInterruptedFunction) {
  VT_SKIP_UNDER_SANITIZERS();
  vt::test::TempDir dir;
  auto result = RunInChild(
      [&] {
        InstallReporterSavingTo(dir.Path("bugreport.txt"));
        signal(SIGUSR1, &FaultingHandler);
        std::thread spinner = base::StartThread("qa spinner", &CallsTheSpinner);
        while (!g_spinning) sched_yield();
        pthread_kill(spinner.native_handle(), SIGUSR1);
        spinner.join();
      },
      60);
  EXPECT_TRUE(KilledBy(result, SIGSEGV)) << result.status << "\n" << result.output;
  const std::string section = ThreadSection(result.output, "qa spinner (");
  for (const char* function : {"FaultingHandler", "SpinsUntilSignalled", "CallsTheSpinner"})
    EXPECT_TRUE(Holds(section, function)) << function << "\n" << result.output;
}

}  // namespace
}  // namespace vt::crash
