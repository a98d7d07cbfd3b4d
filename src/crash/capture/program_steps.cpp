/*
 * Builds the list of named steps, most of them pairing an action that puts a part in place with
 * one that takes it out again. Nothing is installed while the list is built, since it holds only
 * functions for its caller to run.
 */
#include "crash/capture/program_steps.h"

#include "crash/capture/box_presentation.h"
#include "crash/capture/dispatch.h"
#include "crash/capture/thread_pause.h"
#include "crash/capture/trace_export.h"
#include "crash/capture/watchdog.h"
#include "crash/core/process_threads.h"
#include "crash/core/qe_settings.h"

namespace vt::crash {
namespace {

void JoinHooks() {
  // Starts from the hooks already set, so the ones not named here keep their values.
  DispatchHooks hooks = CurrentDispatchHooks();
  hooks.pause_freeze_watch = [](bool pause) { PauseFreezeWatch(pause); };
  hooks.reset_freeze_steps = [] { ResetFreezeWatchCount(); };
  hooks.pause_other_threads = [](uint32_t spared) { PauseOtherThreads(true, spared); };
  hooks.resume_other_threads = [] { PauseOtherThreads(false, 0); };
  SetDispatchHooks(std::move(hooks));
}

}  // namespace

std::vector<InstallStep> ProgramInstallSteps() {
  std::vector<InstallStep> steps;
  steps.push_back({"hooks", JoinHooks, nullptr});
  steps.push_back({"symbol maps", [] { UseSymbolMapsForDisassembly(true); },
                   [] { UseSymbolMapsForDisassembly(false); }});
  steps.push_back({"presentation", InstallBoxPresentation, UninstallBoxPresentation});
  steps.push_back({"watchdog",
                   [] {
                     // The settings are looked up when the step runs, not when the list is built;
                     // without main settings no watchdog is installed.
                     if (QESettingsPtr settings = MainSettings()) InstallWatchdog(*settings);
                   },
                   UninstallWatchdog});
  // Has no install action, only a removal.
  steps.push_back({"thread pause", nullptr, RemoveThreadPauseHook});
  steps.push_back({"trace request", [] { InstallTraceRequest(); }, UninstallTraceRequest});
  return steps;
}

}  // namespace vt::crash
