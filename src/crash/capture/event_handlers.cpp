#include "crash/capture/event_handlers.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crash/capture/presentation.h"
#include "crash/capture/report_ends.h"
#include "crash/core/qe_exception.h"

namespace vt::crash {
namespace {

// One registered handler: how it is synchronised with the main thread, the phase it is called
// in (exception handlers) and what it calls.
struct HandlerEntry {
  uint8_t sync_mode = 0;
  uint8_t phase = 0;
  std::function<void(uint8_t action, TIQEException& e, bool& handled)> call;
};

// Plain procedures and object methods of each event kind. Nothing registers here.
struct HandlerLists {
  std::mutex lock;
  std::vector<HandlerEntry> procedures[3], methods[3];
};

HandlerLists& Lists() {
  static HandlerLists lists;
  return lists;
}

std::atomic<bool> main_runs_handlers{false};

// Calls the entries of one kind on this thread, methods first; a failing handler is skipped.
bool CallLists(uint8_t kind, uint8_t action, bool& handled, TIQEException& e) {
  std::vector<HandlerEntry> entries;
  {
    std::lock_guard guard(Lists().lock);
    entries = Lists().methods[kind];
    entries.insert(entries.end(), Lists().procedures[kind].begin(), Lists().procedures[kind].end());
  }
  const uint8_t phase = e.QueryPhase();
  bool ran = false;
  for (const HandlerEntry& entry : entries) {
    if (entry.sync_mode != 0) continue;  // no handler window answers here
    if (kind == kExceptionEvent && entry.phase != phase) continue;
    try {
      entry.call(action, e, handled);
    } catch (...) {
    }
    ran = true;
    const bool stops = kind == kActionEvent || (kind == kExceptionEvent && phase <= 2);
    if (handled && stops) break;
  }
  if (kind != kActionEvent && phase >= 3) handled = false;
  return ran;
}

std::u16string AssistantFor(uint8_t action, TIQEException& e) {
  switch (action) {
    case 0:
      return e.SendAssis();
    case 1:
      return e.SaveAssis();
    case 2:
      return e.PrintAssis();
    default:
      return {};
  }
}

}  // namespace

bool HasCompletePhaseHandler() {
  std::lock_guard guard(Lists().lock);
  for (const auto* list : {&Lists().procedures[0], &Lists().methods[0]})
    for (const HandlerEntry& entry : *list)
      if (entry.phase == 4) return true;
  return false;
}

bool MainThreadRunsHandlers() {
  return main_runs_handlers;
}

void FireEventHandlers(const void* parent_window, uint8_t kind, uint8_t action, bool& handled,
                       TIQEException& e) {
  if (kind == kActionEvent && (action == 12 || action == 13) &&
      (e.HasCriticalCallback() || (HasCompletePhaseHandler() && e.CallHandlers())))
    e.WaitForCompletionBeforeTheEnd(EndRuleOf(EndPath::kAskedInTheBox).limit);
  if (e.CallHandlers() && kind < 3) CallLists(kind, action, handled, e);
  if (handled || kind != kActionEvent || parent_window == nullptr) return;
  const std::u16string name = AssistantFor(action, e);
  Presentation* presentation = CurrentPresentation();
  if (name.empty() || presentation == nullptr) return;
  const std::optional<bool> completed = presentation->RunAssistant(name, e);
  if (!completed) return;
  if (!*completed) handled = true;
  if (!handled) FireEventHandlers(parent_window, kind, uint8_t(action + 3), handled, e);
}

}  // namespace vt::crash
