/*
 * Builds a stack trace by running one StackWalk through a fixed list of phases that share its
 * items. Without a prepared raw list, missing input is first taken from the calling thread.
 * Cancelling skips ahead to the two output phases, while an exception in a phase replaces the
 * whole result with an error text.
 */
#include "crash/core/stack_walker.h"

#include <functional>

#include "crash/core/stack_walker_internal.h"

namespace vt::crash {

namespace {

struct Phase {
  const char* name;
  std::function<void(StackWalk&)> run;
  int progressAtStart;  // -1 = none
};

// What the walk needs but was not given is taken from the calling thread: its stack from here
// up, its frame chain, and the caller's caller as the exception address.
__attribute__((noinline)) void FillFromCallingThread(const MemoryImage& image,
                                                     StackWalkInput& input) {
  // Must not be inlined: the word at this function's own frame is the caller's saved frame
  // pointer.
  uint64_t frame = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  uint64_t callerFrame = 0, regionStart = 0, regionEnd = 0;
  image.ReadWord(frame, &callerFrame);  // BuildStackTrace's frame
  // One missing bound replaces both, but a frame pointer that was given is kept.
  if (!input.stackTop || !input.stackBottom) {
    if (!image.RegionOf(frame, &regionStart, &regionEnd)) return;
    input.stackBottom = frame;
    input.stackTop = regionEnd;
    if (!input.framePointer) input.framePointer = callerFrame;
  }
  // The return address lies one word above the saved frame pointer: with outerFrame 0x1000 and
  // 8-byte words it is read at 0x1008.
  if (!input.exceptionAddressKnown && !input.exceptionAddress) {
    uint64_t outerFrame = 0;  // the frame of BuildStackTrace's caller
    if (image.ReadWord(callerFrame, &outerFrame))
      image.ReadWord(outerFrame + image.WordSize(), &input.exceptionAddress);
  }
}

}  // namespace

StackWalkResult BuildStackTrace(const MemoryImage& image, const StackSymbols& symbols,
                                const StackWalkOptions& options, StackWalkInput input) {
  if (input.rawStack.empty()) FillFromCallingThread(image, input);
  StackWalk walk(image, symbols, options, input);
  // The deep checks create the links that RealizeOptimalLinkChains chooses from. That choice
  // rewrites the removed flags between sure items, so the pass that removes repeats for good comes
  // after it.
  const Phase phases[] = {
      {"CollectPossibleStackItems", [](StackWalk& w) { w.CollectPossibleStackItems(); }, 0},
      {"RemoveRecursiveStackAreas", [](StackWalk& w) { w.RemoveRecursiveAreas(false); }, 25},
      {"InDeepChecks", [](StackWalk& w) { w.InDeepChecks(); }, -1},
      {"RealizeOptimalLinkChains", [](StackWalk& w) { w.RealizeOptimalLinkChains(); }, -1},
      {"RemoveRecursiveAreas", [](StackWalk& w) { w.RemoveRecursiveAreas(true); }, 1000},
      {"FillFinalOutput", [](StackWalk& w) { w.FillFinalOutput(); }, -1},
      {"ComposeResult", [](StackWalk& w) { w.ComposeResult(); }, -1},
  };
  bool cancelled = false;
  for (const Phase& phase : phases) {
    std::string name = phase.name;
    // A cancelled walk still shows what it found so far.
    if (walk.Cancelled()) cancelled = true;
    if (cancelled && name != "FillFinalOutput" && name != "ComposeResult") continue;
    if (name == "RealizeOptimalLinkChains" && options.quick) continue;
    try {
      if (phase.progressAtStart >= 0) walk.Progress(phase.progressAtStart);
      phase.run(walk);
    } catch (const std::exception&) {
      // A fresh result drops partial lines and leaves complete false.
      StackWalkResult failed;
      failed.text = InternalErrorText(name);
      if (input.exceptionAddress)
        failed.text += "\r\n>> original exception location: \r\n" +
                       FormatStackAddress(image, symbols, input.exceptionAddress,
                                          options.showRelAddrs, options.showRelLines);
      return failed;
    }
  }
  // Asked again because cancel may be set during the last phase.
  walk.result.complete = !cancelled && !walk.Cancelled();
  return walk.result;
}

}  // namespace vt::crash
