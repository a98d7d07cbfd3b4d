// The state of one stack walk, shared by its phases.
#pragma once

#include <map>
#include <memory>

#include "crash/core/disasm_function.h"
#include "crash/core/stack_raw_list.h"
#include "crash/core/stack_walker.h"

namespace vt::crash {

struct WalkLink {
  int to = -1;        // the item it leads to
  int function = -1;  // the function of that item that holds the call target; -1 = none
  uint64_t target = 0, callAddress = 0;
  bool targetKnown = false;
  bool approved = false;  // the function of the item it leads to is confirmed by its call
};

struct WalkItem {
  uint64_t address = 0;
  bool sure = false, stop = false, removed = false, invalid = false;
  bool chain = false;  // found in a return-address slot of the frame chain
  // The instruction a signal interrupted, as the unwind tables' signal frame gives it: no call
  // lies before it, and it is shown as it is.
  bool interrupted = false;
  int module = -1;
  int function = -1;                        // the function that holds the address
  bool approved = false;                    // a call of that function ends right before the address
  bool callFound = false;                   // the call before the address is known
  uint64_t callAddress = 0;                 // where it starts
  uint64_t callTarget = 0;                  // its target, 0 when indirect
  std::vector<WalkLink> forward, backward;  // towards inner and outer items
  int lineBefore = -1;  // whether address - 1 has a line: -1 not asked yet, 0, 1
  // Final output.
  uint64_t outputAddress = 0;
  std::string moduleName, unitName, functionName;
  uint64_t functionStart = 0;
  int32_t line = 0, relativeLine = 0;
  bool relativeKnown = false;  // the function's first line is known and asked for
};

struct WalkFunction {
  uint64_t entry = 0;
  std::string name;
  FunctionInfo info;
  bool Holds(uint64_t address) const;
  bool CallEndsAt(uint64_t address, const BranchRecord** call) const;
};

class StackWalk {
 public:
  StackWalk(const MemoryImage& image, const StackSymbols& symbols, const StackWalkOptions& options,
            const StackWalkInput& input);

  void CollectPossibleStackItems();
  void RemoveRecursiveAreas(bool makeRemoved);
  void InDeepChecks();
  void RealizeOptimalLinkChains();
  void FillFinalOutput();
  void ComposeResult();

  bool Cancelled() const { return input_.cancel && input_.cancel->load() != 0; }
  void Progress(int value) const {
    if (input_.progress) input_.progress->Progress(value);
  }
  StackWalkResult result;

 private:
  bool Live(int i) const { return !items_[i].removed; }
  void ConsiderValue(const RawStackEntry& entry, bool forced, bool* ended);
  bool AcceptsValue(uint64_t value) const;
  bool KeepsFramePointer(const WalkItem& item) const;
  void DropStaleBetweenFrames();
  int ModuleIndex(uint64_t address);
  int FunctionFor(uint64_t entry, const std::string& name);
  void AttachFunction(WalkItem& item);
  void CheckItem(int index);
  void FillUpLinks(int index);
  bool TailJumpsTo(uint64_t target, uint64_t entry);
  uint64_t ResolveStub(uint64_t target) const;
  int ItemOfFunctionAt(int from, uint64_t target) const;
  uint64_t EvaluateChain(int from, int to);
  void FollowChain(int from, int to);
  bool HasLineBefore(int index);
  void LinkSegment(int a, int b);
  int NextSure(int from) const;
  uint64_t LinkWeight(int from, const WalkLink& link, bool sure, uint64_t score) const;
  void DescribeItem(WalkItem& item);
  void RemoveInside(int index);

  const MemoryImage& image_;
  const StackSymbols& symbols_;
  StackWalkOptions options_;
  StackWalkInput input_;
  std::vector<WalkItem> items_;
  std::vector<ImageModule> modules_;
  std::vector<bool> moduleHasMap_;
  std::vector<std::unique_ptr<WalkFunction>> functions_;
  std::map<uint64_t, int> functionByEntry_;
  bool haveRawList_ = false;
  // Per direction (0 forward, 1 backward), per sure mode: the score and chosen link of each item.
  std::vector<uint64_t> score_[2][2];
  std::vector<int> choice_[2][2];
};

}  // namespace vt::crash
