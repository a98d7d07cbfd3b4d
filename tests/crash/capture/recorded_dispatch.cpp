/*
 * Copies what each dispatch is handed into values the test owns, kept in one list under a mutex
 * because failing threads may record at once. Starting empties the list before the recorder goes
 * in; reading returns a copy, so later dispatches cannot change it.
 */
#include "recorded_dispatch.h"

#include "base/text.h"
#include "crash/core/raised_object.h"
#include "crash/core/stack_raw_list.h"
#include "crash/core/thread_names.h"

namespace vt::crash::test {
namespace {

std::mutex g_m;
std::vector<Recorded> g_recorded;

void Record(const DispatchArgs& args) {
  Recorded r;
  r.origin = args.origin;
  r.sender = args.sender;
  r.can_continue = args.can_continue;
  r.class_name = base::ToUtf8(ExceptionClassText(args.object.get()));
  r.message = base::ToUtf8(ExceptionMessageText(args.object.get()));
  r.address = args.address;
  std::vector<RawStackEntry> entries;
  // Without a stack text, or with one that does not decode, the stack stays empty.
  if (args.stack_text &&
      DecodeRawStack(std::string_view(args.stack_text, args.stack_text_length), 8, &entries))
    for (const RawStackEntry& e : entries) r.stack.push_back(e.address);
  if (auto entry = FindThreadNameEntry(CurrentThreadId())) r.thread_name = base::ToUtf8(entry->name);
  // The lock covers just the append.
  std::lock_guard g(g_m);
  g_recorded.push_back(std::move(r));
}

}  // namespace

void StartRecording() {
  {
    std::lock_guard g(g_m);
    g_recorded.clear();
  }
  SetInterceptDispatch(&Record);
}

void StopRecording() { SetInterceptDispatch(nullptr); }

std::vector<Recorded> RecordedDispatches() {
  std::lock_guard g(g_m);
  return g_recorded;
}

}  // namespace vt::crash::test
