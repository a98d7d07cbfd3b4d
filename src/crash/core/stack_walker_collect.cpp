// Collecting the candidate items of a walk and the functions that hold them.
#include "crash/core/stack_raw_list.h"
#include "crash/core/stack_walker_internal.h"

namespace vt::crash {

bool WalkFunction::Holds(uint64_t address) const {
  // A return address may lie right behind an area that ends in a call which does not return.
  for (const CodeArea& area : info.areas)
    if (!area.caseTable && !area.exceptionTable && address >= area.start && address <= area.end)
      return true;
  return false;
}

bool WalkFunction::CallEndsAt(uint64_t address, const BranchRecord** call) const {
  for (const BranchRecord& record : info.calls)
    if (record.isCall && record.next == address) {
      *call = &record;
      return true;
    }
  return false;
}

StackWalk::StackWalk(const MemoryImage& image, const StackSymbols& symbols,
                     const StackWalkOptions& options, const StackWalkInput& input)
    : image_(image), symbols_(symbols), options_(options), input_(input) {}

int StackWalk::ModuleIndex(uint64_t address) {
  for (size_t i = 0; i < modules_.size(); ++i)
    if (address >= modules_[i].imageStart && address < modules_[i].imageEnd) return int(i);
  ImageModule module;
  if (!image_.ModuleOf(address, &module)) return -1;
  modules_.push_back(module);
  moduleHasMap_.push_back(symbols_.HasMap(module));
  return int(modules_.size() - 1);
}

int StackWalk::FunctionFor(uint64_t entry, const std::string& name) {
  auto found = functionByEntry_.find(entry);
  if (found != functionByEntry_.end()) return found->second;
  ParserEnvironment environment;
  environment.symbol = [this](uint64_t address) {
    AddressSymbol symbol;
    if (symbols_.Describe(address, &symbol) && symbol.functionStart == address)
      return symbol.function;
    return std::string();
  };
  auto function = std::make_unique<WalkFunction>();
  function->entry = entry;
  function->name = name;
  function->info = FunctionParser(image_, image_.mode(), environment).Analyse(entry);
  functions_.push_back(std::move(function));
  functionByEntry_[entry] = int(functions_.size() - 1);
  return int(functions_.size() - 1);
}

void StackWalk::AttachFunction(WalkItem& item) {
  AddressSymbol symbol;
  if (symbols_.Describe(item.address, &symbol) && symbol.functionStart != 0 &&
      symbol.functionStart < item.address) {
    int index = FunctionFor(symbol.functionStart, symbol.function);
    const WalkFunction& function = *functions_[index];
    // Exported names are only the nearest one below: the code must prove it.
    bool hasMap = item.module >= 0 && moduleHasMap_[item.module];
    if (hasMap || function.Holds(item.address)) {
      item.function = index;
      const BranchRecord* call = nullptr;
      if (function.CallEndsAt(item.address, &call)) {
        item.approved = item.callFound = true;
        item.callAddress = call->codeAddress;
        item.callTarget = call->target;
        return;
      }
    }
  }
  DecodedInstruction call;
  uint64_t regionStart = 0, regionEnd = 0;
  image_.RegionOf(item.address, &regionStart, &regionEnd);
  if (FindCallEndingAt(image_, item.address, regionStart, &call)) {
    item.callFound = true;
    item.callAddress = call.codeAddress;
    item.callTarget = call.relative ? call.target : 0;
  }
}

bool StackWalk::AcceptsValue(uint64_t value) const {
  uint64_t start = 0, end = 0;
  if (value <= 7 || !image_.RegionOf(value, &start, &end)) return false;
  ImageModule found;
  if (!image_.ModuleOf(value, &found)) return false;
  if (value < found.codeStart || value >= found.codeEnd) return false;
  if (!IsReturnAddressCandidate(image_, value)) return false;
  return true;
}

void StackWalk::ConsiderValue(const RawStackEntry& entry, bool forced, bool* ended) {
  const uint64_t value = entry.address;
  bool top = input_.exceptionAddress != 0 && value == input_.exceptionAddress;
  const bool interrupted = entry.interrupted && !top && !forced;
  if (!top && !forced && !interrupted && !AcceptsValue(value)) return;
  WalkItem item;
  item.address = value;
  item.sure = top || forced || entry.chain;
  item.chain = entry.chain && !top && !forced;
  item.interrupted = interrupted;
  item.stop = top && !forced;
  item.module = ModuleIndex(value);
  if (!top && !interrupted) {
    AttachFunction(item);
  } else {
    AddressSymbol symbol;
    if (symbols_.Describe(value, &symbol) && symbol.functionStart)
      item.function = FunctionFor(symbol.functionStart, symbol.function);
  }
  items_.push_back(std::move(item));
  *ended = items_.back().stop;
}

void StackWalk::CollectPossibleStackItems() {
  bool ended = false;
  if (input_.threadStart) ConsiderValue({false, input_.threadStart}, true, &ended);
  std::vector<RawStackEntry> entries;
  haveRawList_ = !input_.rawStack.empty();
  if (haveRawList_)
    DecodeRawStack(input_.rawStack, image_.WordSize(), &entries);
  else
    entries = ScanStackRange(image_, input_.framePointer, input_.stackTop, input_.stackBottom, 0,
                             input_.stackStart, input_.instructionPointer, input_.cancel);
  for (size_t i = 0; i < entries.size() && !ended; ++i) {
    if (Cancelled()) return;
    ConsiderValue(entries[i], false, &ended);
    Progress(int(i * 25 / entries.size()));
  }
  if (!ended && input_.exceptionAddress)
    ConsiderValue({true, input_.exceptionAddress}, false, &ended);
  DropStaleBetweenFrames();
}

// Whether the function that holds the item sets up its frame pointer on entry: an endbr, then
// push rbp, and mov rbp, rsp within the next few instructions (the compiler may schedule others
// between). Then its frame is the one the frame chain leads to next. Only a function of a module
// with symbols of its own is believed; an exported name may be the nearest one below.
bool StackWalk::KeepsFramePointer(const WalkItem& item) const {
  if (item.function < 0 || item.module < 0 || !moduleHasMap_[item.module]) return false;
  const bool wide = image_.mode() == X86Mode::Bits64;
  uint64_t at = functions_[item.function]->entry;
  uint8_t code[4];
  if (!image_.Read(at, code, 4)) return false;
  if (code[0] == 0xF3 && code[1] == 0x0F && code[2] == 0x1E && (code[3] & 0xFE) == 0xFA) at += 4;
  if (!image_.Read(at++, code, 1) || code[0] != 0x55) return false;  // push rbp
  for (int step = 0; step < 4; ++step) {
    if (!image_.Read(at, code, 3)) return false;
    const uint8_t* mov = wide ? (code[0] == 0x48 ? code + 1 : nullptr) : code;
    if (mov && ((mov[0] == 0x89 && mov[1] == 0xE5) || (mov[0] == 0x8B && mov[1] == 0xEC)))
      return true;  // mov rbp, rsp
    const DecodedInstruction between = DecodeInstruction(image_, at, image_.mode());
    if (!between.valid || between.isCall || between.isJump) return false;
    at = between.next;
  }
  return false;
}

// Between a frame of the chain and the next one out lies the frame of the function that the
// inner one returns into. When that function keeps a frame pointer, nothing in its frame is a
// live return address: its callees' frames all lie below, so what seems one there (the
// uninitialised room of a local, say, still holding what an earlier call left) is stale. Code
// without a frame pointer in between would leave the inner frame returning into that code
// instead, so its frames stay.
void StackWalk::DropStaleBetweenFrames() {
  std::vector<WalkItem> kept;
  int outerChain = -1;  // in `kept`
  for (WalkItem& item : items_) {
    if (item.chain) {
      if (outerChain >= 0 && KeepsFramePointer(item)) kept.resize(outerChain + 1);
      outerChain = int(kept.size());
    }
    kept.push_back(std::move(item));
  }
  items_ = std::move(kept);
}

}  // namespace vt::crash
