/*
 * Follows a function's code from its entry and collects what it finds in a FunctionInfo. Analyse
 * hands the work to a fresh Parse, whose queue of start addresses feeds Drain, StartArea and
 * ParseArea; branches, case tables and exception handlers met on the way queue further addresses
 * until none are left. Areas sit in a map by start address, so a later start inside a known area
 * can split it. TryGaps then tests holes between areas against a snapshot, and Finish works out
 * the totals.
 */
#include "crash/core/disasm_function.h"

#include <algorithm>
#include <deque>
#include <map>

namespace vt::crash {
namespace {

// A hole of this size or more between two areas is not tried; behind a trailing table it is how
// far the trial may run.
constexpr uint64_t kGapLimit = 1024;
constexpr size_t kMaxInstructions = 200000;  // a guard against code that never ends
constexpr uint32_t kMaxExceptionClasses = 1024;

bool IsReturn(uint16_t op) {
  return op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF;
}

// FF is a group whose reg field selects the operation: 4 is a near and 5 a far indirect jump,
// while 2 is a call and 6 a push.
bool IsUnconditionalJump(const DecodedInstruction& ins) {
  uint16_t op = ins.opcode;
  if (op == 0xE9 || op == 0xEA || op == 0xEB) return true;
  uint8_t reg = ins.layout.reg & 7;
  return op == 0xFF && (reg == 4 || reg == 5);
}

// Short and near forms of ja and jg; a two-byte opcode carries its 0F in the high byte.
bool IsAboveJump(uint16_t op) {
  return op == 0x77 || op == 0x7F || op == 0x0F87 || op == 0x0F8F;
}
bool IsAboveOrEqualJump(uint16_t op) {
  return op == 0x73 || op == 0x7D || op == 0x0F83 || op == 0x0F8D;
}

// The parse of one function; copied whole to try an area that may not parse.
struct ParseState {
  FunctionInfo info;
  std::map<uint64_t, CodeArea> areas;
  std::deque<std::pair<uint64_t, RegisterState>> pending;
  // Index into info.calls by return address.
  std::map<uint64_t, size_t> callByNext;
  bool failed = false;
  bool patchBlocked = false;
  // The highest instruction start seen, not the last one in parse order.
  uint64_t lastInstruction = 0;
  // Counts over the whole function, so the limit also stops long chains of small areas.
  size_t instructions = 0;
};

class Parse {
 public:
  Parse(const FunctionParser& parser, uint64_t entry)
      : parser_(parser),
        memory_(parser.memory()),
        rt_(parser.environment().runtime),
        entry_(entry) {}

  FunctionInfo Run() {
    auto& info = s_.info;
    info.entry = entry_;
    uint8_t b;
    // The range found here bounds the whole parse. A bad entry returns without Finish, so valid
    // stays false.
    if (!memory_.Read(entry_, &b, 1) || !memory_.CodeRange(entry_, &codeStart_, &codeEnd_)) {
      info.errorAddress = entry_;
      info.errorCode = kErrorInvalidParameter;
      info.errorText = "The parameter is incorrect.";
      return info;
    }
    Queue(entry_, RegisterState{});
    Drain();
    if (!s_.failed) TryGaps();
    Finish();
    return s_.info;
  }

 private:
  bool Is64() const { return parser_.mode() == X86Mode::Bits64; }
  int CellSize() const { return Is64() ? 8 : 4; }

  // Duplicates do no harm: StartArea drops a start that already has an area, so the first
  // arrival's register state is the one kept.
  void Queue(uint64_t start, const RegisterState& registers) {
    s_.pending.emplace_back(start, registers);
  }

  void Drain() {
    while (!s_.pending.empty() && !s_.failed) {
      auto [start, registers] = s_.pending.front();
      s_.pending.pop_front();
      StartArea(start, registers);
    }
  }

  // Adds an area at start unless one begins there; an area that holds start is split.
  void StartArea(uint64_t start, const RegisterState& registers) {
    if (s_.areas.count(start)) return;
    auto holder = Holder(start);
    if (holder && (holder->caseTable || holder->exceptionTable)) return;
    if (holder && !holder->caseTable && !holder->exceptionTable && IsBoundary(*holder, start)) {
      // An area 1000 to 1020 with a jump to 1010 becomes 1000 to 1010 and 1010 to 1020. The tail
      // inherits the end flags, while the head now runs on into it and loses them. Branches are
      // not recorded again.
      CodeArea tail = *holder;
      tail.start = start;
      tail.registers = registers;
      holder->end = start;
      holder->endsInReturn = holder->endsInJump = holder->endsInNoReturnCall = false;
      s_.areas[start] = tail;
      return;
    }
    // A start in the middle of a known instruction also comes here and gets an overlapping area of
    // its own.
    ParseArea(start, registers);
  }

  CodeArea* Holder(uint64_t address) {
    auto it = s_.areas.upper_bound(address);
    if (it == s_.areas.begin()) return nullptr;
    --it;
    return address < it->second.end ? &it->second : nullptr;
  }

  // Instruction starts are not stored, so the area is decoded again until the address is met
  // exactly or the area runs out.
  bool IsBoundary(const CodeArea& area, uint64_t address) const {
    DecodeOptions options;
    options.skipPointerCells = true;
    for (uint64_t at = area.start; at < area.end;) {
      if (at == address) return true;
      auto ins = DecodeInstruction(memory_, at, parser_.mode(), options);
      if (!ins.valid) return false;
      at = ins.next;
    }
    return false;
  }

  void Fail(uint64_t address) {
    s_.failed = true;
    s_.info.errorAddress = address;
    s_.info.errorCode = kErrorInvalidData;
    s_.info.errorText = "The data is invalid.";
  }

  // What the preceding instructions looked like. It lives for one area, so a pattern cut by an
  // area's end is not recognised.
  struct Patterns {
    int caseStage = 0, caseRegister = -1;
    uint32_t caseBound = 0, caseCount = 0;
    bool previousPush = false;
    uint64_t pushed = 0, lastPushed = 0;
  };

  // Decodes until a return, an unconditional jump, a no-return call or a known area, or until the
  // register state changes. In the last case the rest is queued as a new area, so the state stored
  // with an area holds before each of its instructions.
  void ParseArea(uint64_t start, RegisterState registers) {
    CodeArea area;
    area.start = start;
    area.registers = registers;
    Patterns patterns;
    uint64_t at = start;
    for (;;) {
      // The first address is exempt, because StartArea may send a start that lies inside another
      // area.
      if (at != start && (s_.areas.count(at) || Holder(at))) break;
      if (at < codeStart_ || at >= codeEnd_ || ++s_.instructions > kMaxInstructions)
        return Fail(at);
      RegisterState before = registers;
      DecodeOptions options;
      options.registers = &registers;
      auto ins = DecodeInstruction(memory_, at, parser_.mode(), options);
      if (!ins.valid) return Fail(at);
      s_.lastInstruction = std::max(s_.lastInstruction, at);
      // Covers entry to entry + 5. A short jump such as EB there, with its one-byte distance,
      // makes Finish report the function as not patchable.
      if (at < entry_ + 6 && at >= entry_ && (ins.isCall || ins.isJump) && ins.operandSize < 4)
        s_.patchBlocked = true;
      CaseTablePattern(ins, patterns);
      // The decode has already updated registers, so the state before the instruction is passed
      // separately.
      FramePattern(ins, before, patterns);
      bool ends = Branch(ins, registers, patterns);
      at = ins.next;
      if (ends) {
        area.endsInReturn = IsReturn(ins.opcode);
        area.endsInJump = IsUnconditionalJump(ins);
        area.endsInNoReturnCall = ins.isCall;
        break;
      }
      if (registers != before) {
        Queue(at, registers);
        break;
      }
    }
    area.end = at;
    s_.areas[start] = area;
  }

  // A jump stays inside when its target is in the code range, not below the entry, not a known
  // run-time routine and not the start of another symbol. Without a symbol lookup the first three
  // tests decide alone.
  bool InFunction(uint64_t target) const {
    if (target < entry_ || target < codeStart_ || target >= codeEnd_) return false;
    for (uint64_t routine : {rt_.handleAnyException, rt_.handleFinally, rt_.handleOnException,
                             rt_.handleAutoException, rt_.terminate, rt_.cxxThrow})
      if (routine && target == routine) return false;
    auto& symbol = parser_.environment().symbol;
    return target == entry_ || !symbol || symbol(target).empty();
  }

  // Records a call or jump; true when the area ends with it.
  bool Branch(const DecodedInstruction& ins, const RegisterState& registers, Patterns& patterns) {
    if (!ins.isCall && !ins.isJump) return IsReturn(ins.opcode);
    BranchRecord record{ins.isCall,   ins.codeAddress,    ins.next,       ins.target,
                        ins.relative, ins.operandAddress, ins.pointerCell};
    if (ins.target) {
      if (ins.isJump && InFunction(ins.target)) {
        // The target is parsed with the registers as they are at the jump; after a conditional
        // jump the fall-through path goes on in the current area.
        s_.info.jumps.push_back(record);
        Queue(ins.target, registers);
      } else {
        record.target = ResolveImportJump(ins.target);
        AddCall(record);
      }
      if (ins.isJump) RuntimeJump(ins, patterns);
      if (ins.isCall && NoReturn(record.target)) return true;
    } else if (ins.isCall) {
      // A call through a register or memory the parse cannot follow: where it returns to is
      // still a return address of this function.
      AddCall(record);
    }
    // An indirect jump without a known target leaves no record but still ends the area.
    return IsUnconditionalJump(ins);
  }

  // Overlapping areas can meet the same call twice; the first record for a return address stays.
  void AddCall(const BranchRecord& record) {
    if (s_.callByNext.count(record.next)) return;
    s_.callByNext[record.next] = s_.info.calls.size();
    s_.info.calls.push_back(record);
  }

  // A target that starts with a jump through an import cell stands for the cell's destination.
  uint64_t ResolveImportJump(uint64_t target) const {
    uint8_t first;
    if (!memory_.Read(target, &first, 1)) return target;
    if (first != 0x00 && first != 0x02 && first != 0x03 && first != 0xE9 && first != 0xEB &&
        first != 0xFF)
      return target;
    auto stub = DecodeInstruction(memory_, target, parser_.mode());
    auto& symbol = parser_.environment().symbol;
    if (stub.valid && stub.isJump && stub.pointerCell && stub.target && symbol &&
        !symbol(stub.target).empty())
      return stub.target;
    // An unresolved stub keeps its own address, which TargetName may still name through the cell.
    return target;
  }

  bool NoReturn(uint64_t target) const {
    if (target == rt_.terminate && rt_.terminate) return true;
    if (target == rt_.cxxThrow && rt_.cxxThrow) return true;
    return IsNoReturnName(parser_.TargetName(target));
  }

  // cmp reg, n; ja/jae; jmp [table + reg * cell] with the table right after the jump.
  void CaseTablePattern(const DecodedInstruction& ins, Patterns& p) {
    const auto& lay = ins.layout;
    // Cleared first, so the three instructions must follow one another directly; another compare
    // starts the pattern anew.
    int stage = p.caseStage;
    p.caseStage = 0;
    if (stage == 1 && (IsAboveJump(ins.opcode) || IsAboveOrEqualJump(ins.opcode))) {
      // With cmp reg, 5 a ja lets 0 to 5 through, which makes 6 cells; a jae lets 0 to 4 through,
      // 5 cells.
      p.caseCount = p.caseBound + (IsAboveJump(ins.opcode) ? 1 : 0);
      p.caseStage = 2;
      return;
    }
    if (stage == 2 && ins.opcode == 0xFF && (lay.reg & 7) == 4 && lay.hasSib && lay.mod == 0 &&
        lay.base < 0 && lay.index == p.caseRegister && lay.scale == CellSize() &&
        uint64_t(lay.displacement) == (Is64() ? ins.next : (ins.next & 0xFFFFFFFF))) {
      ReadCaseTable(ins.next, p.caseCount);
      return;
    }
    if (ins.opcode == 0x83 && lay.mod == 3 && (lay.reg & 7) == 7 && lay.immediate >= 0) {
      p.caseRegister = lay.rm;
      p.caseBound = uint32_t(lay.immediate);
      p.caseStage = 1;
    }
  }

  // Takes cells up to the first that leaves the code or the function, so count is an upper limit.
  // If 4 of 6 cells hold in 32-bit code, the block is 16 bytes long; if none does, nothing is
  // recorded.
  void ReadCaseTable(uint64_t address, uint32_t count) {
    CaseTable table;
    table.address = address;
    for (uint32_t i = 0; i < count; ++i) {
      // Starts at 0 because a 4-byte cell fills only the low half.
      uint64_t entry = 0;
      uint64_t cell = address + uint64_t(i) * CellSize();
      if (cell + CellSize() > codeEnd_ || !memory_.Read(cell, &entry, CellSize())) break;
      if (!InFunction(entry)) break;
      table.entries.push_back(entry);
    }
    if (table.entries.empty()) return;
    CodeArea block;
    block.start = address;
    block.end = address + table.entries.size() * CellSize();
    block.caseTable = true;
    // Entered before the targets are parsed, so that StartArea refuses the cells as code and
    // ParseArea stops in front of them.
    s_.areas[address] = block;
    for (uint64_t entry : table.entries) Queue(entry, RegisterState{});
    s_.info.caseTables.push_back(std::move(table));
  }

  // push handler; push fs:[reg known 0] installs an exception frame whose handler is code.
  void FramePattern(const DecodedInstruction& ins, const RegisterState& before, Patterns& p) {
    const auto& lay = ins.layout;
    bool afterPush = p.previousPush;
    p.previousPush = false;
    if (ins.opcode == 0x68) {
      p.previousPush = true;
      p.pushed = p.lastPushed = uint64_t(lay.immediate) & 0xFFFFFFFF;
      return;
    }
    // FF /6 pushes from memory and 64 is the fs prefix; the slot must be at offset 0, with no
    // register or through one known to hold 0.
    if (!afterPush || lay.segment != 0x64 || ins.opcode != 0xFF || (lay.reg & 7) != 6 ||
        lay.mod != 0 || lay.index >= 0 || lay.displacement != 0)
      return;
    bool previousFrame = lay.base < 0 || (lay.base >= 0 && before.value[lay.base] == 0);
    if (!previousFrame || !InCode(p.pushed)) return;
    ExceptionFrame frame;
    frame.handler = p.pushed;
    s_.info.exceptionFrames.push_back(frame);
    Queue(p.pushed, RegisterState{});
  }

  bool InCode(uint64_t address) const { return address >= codeStart_ && address < codeEnd_; }

  // These jumps end the area, yet the bytes after them belong to the function: a handler body or,
  // for handleOnException, a table. No branch leads there, so they are picked up here.
  void RuntimeJump(const DecodedInstruction& ins, const Patterns& p) {
    uint64_t t = ins.target;
    if (rt_.handleAnyException && t == rt_.handleAnyException) {
      AddHandlerBody(ExceptionFrame::kExcept, ins.next);
    } else if (rt_.handleFinally && t == rt_.handleFinally) {
      AddHandlerBody(ExceptionFrame::kFinally, ins.next);
      // The address pushed last in this area is followed as well.
      if (p.lastPushed && InCode(p.lastPushed)) Queue(p.lastPushed, RegisterState{});
    } else if (rt_.handleOnException && t == rt_.handleOnException) {
      ReadExceptionTable(ins.next);
    }
  }

  void AddHandlerBody(ExceptionFrame::Kind kind, uint64_t body) {
    ExceptionFrame frame;
    frame.kind = kind;
    frame.handler = body;
    s_.info.exceptionFrames.push_back(frame);
    Queue(body, RegisterState{});
  }

  // A 32-bit count and that many (class, handler) pairs.
  void ReadExceptionTable(uint64_t table) {
    // Nothing is stored until the whole table has been read, so a bad one leaves no trace.
    uint32_t count = 0;
    if (!memory_.Read(table, &count, 4) || count > kMaxExceptionClasses ||
        table + 4 + 8 * uint64_t(count) > codeEnd_)
      return;
    ExceptionFrame frame;
    frame.kind = ExceptionFrame::kOnException;
    frame.table = table;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t pair[2];
      if (!memory_.Read(table + 4 + 8 * uint64_t(i), pair, 8)) return;
      frame.classes.push_back({pair[0], pair[1]});
    }
    // Two pairs take 4 + 2 * 8 = 20 bytes, so the else code begins at table + 20. It is not queued
    // here; TryGaps can find it as the gap behind the block.
    frame.elseHandler = table + 4 + 8 * uint64_t(count);
    CodeArea block;
    block.start = table;
    block.end = frame.elseHandler;
    block.exceptionTable = true;
    s_.areas[table] = block;
    for (auto& handler : frame.classes)
      if (InCode(handler.handler)) Queue(handler.handler, RegisterState{});
    s_.info.exceptionFrames.push_back(std::move(frame));
  }

  // Code reached only through exception tables lies in the gaps; a gap that does not parse
  // is left out and the function stays valid.
  void TryGaps() {
    // Gathered before the trials, because parsing and going back to the snapshot change the map
    // under the iterators.
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    for (auto it = s_.areas.begin(); it != s_.areas.end(); ++it) {
      auto next = std::next(it);
      uint64_t end = it->second.end;
      if (next != s_.areas.end()) {
        if (next->first > end && next->first - end < kGapLimit) gaps.emplace_back(end, next->first);
      } else if (it->second.caseTable || it->second.exceptionTable) {
        gaps.emplace_back(end, end + kGapLimit);
      }
    }
    for (auto [start, limit] : gaps) {
      if (s_.areas.count(start)) continue;
      // The copy includes the queue, the records and the instruction count; codeEnd_ is not part
      // of it and is kept separately.
      ParseState saved = s_;
      uint64_t savedEnd = codeEnd_;
      // Holds the trial inside the gap: code that runs on to the limit either meets the next area
      // or fails.
      codeEnd_ = std::min(codeEnd_, limit);
      Queue(start, RegisterState{});
      Drain();
      codeEnd_ = savedEnd;
      if (s_.failed || !EndsProperly(start, saved.areas)) s_ = std::move(saved);
    }
  }

  // Code of a handler ends in a return or a jump; bytes that only run on into the next area
  // are padding or data.
  bool EndsProperly(uint64_t start, const std::map<uint64_t, CodeArea>& before) const {
    // Walks from area to area by end address, since register changes cut straight code into
    // several. Reaching an area known before the trial, or no area, rejects the gap.
    for (auto it = s_.areas.find(start); it != s_.areas.end();) {
      if (before.count(it->first)) return false;
      const CodeArea& area = it->second;
      if (area.endsInReturn || area.endsInJump || area.endsInNoReturnCall) return true;
      auto next = s_.areas.find(area.end);
      if (next == s_.areas.end() || next->first == start) return false;
      it = next;
    }
    return false;
  }

  void Finish() {
    auto& info = s_.info;
    info.valid = !s_.failed;
    // A failed parse still lists its areas, but size and last address stay 0.
    for (auto& [start, area] : s_.areas) info.areas.push_back(area);
    if (!info.valid || info.areas.empty()) return;
    // The span includes holes and tables. It can begin below the entry, as a pushed handler is
    // checked against the code range alone.
    uint64_t lo = info.areas.front().start, hi = info.areas.back().end;
    info.size = hi - lo;
    info.lastCodeAddress = s_.lastInstruction;
    uint64_t chained = 0;
    // Adds up code that adjoins without a hole from the entry on: areas of 4 and 3 bytes give 7,
    // which is enough, while 5 bytes are not.
    for (uint64_t at = entry_;;) {
      auto it = s_.areas.find(at);
      if (it == s_.areas.end() || it->second.caseTable || it->second.exceptionTable) break;
      chained += it->second.end - it->second.start;
      at = it->second.end;
    }
    info.patchable = chained > 5 && !s_.patchBlocked;
  }

  const FunctionParser& parser_;
  const MemoryReader& memory_;
  const RuntimeRoutines& rt_;
  uint64_t entry_;
  uint64_t codeStart_ = 0, codeEnd_ = 0;
  ParseState s_;
};

}  // namespace

bool IsNoReturnName(const std::string& name) {
  static const char* const kNames[] = {"abort",           "exit",          "_exit",
                                       "__cxa_throw",     "__cxa_rethrow", "_ZSt9terminatev",
                                       "__stack_chk_fail"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// Memory is held by reference, so the reader must outlive the parser.
FunctionParser::FunctionParser(const MemoryReader& memory, X86Mode mode,
                               ParserEnvironment environment)
    : memory_(memory), mode_(mode), env_(std::move(environment)) {}

FunctionInfo FunctionParser::Analyse(uint64_t entry) const {
  return Parse(*this, entry).Run();
}

// Tries the symbol at the target, then the symbol at the address in the stub's cell, then the
// import bound to the cell.
std::string FunctionParser::TargetName(uint64_t target) const {
  if (env_.symbol) {
    std::string name = env_.symbol(target);
    if (!name.empty()) return name;
  }
  // An import stub: a jump through a cell, named by its destination or by the cell's import.
  DecodeOptions options;
  options.skipPointerCells = true;
  auto stub = DecodeInstruction(memory_, target, mode_, options);
  if (!stub.valid || !stub.isJump || !stub.pointerCell) return "";
  uint64_t destination = 0;
  int cellSize = mode_ == X86Mode::Bits64 ? 8 : 4;
  // A cell that cannot be read, holds 0 or leads to an unnamed address falls through to the import
  // lookup.
  if (env_.symbol && memory_.Read(stub.pointerCell, &destination, cellSize) && destination) {
    std::string name = env_.symbol(destination);
    if (!name.empty()) return name;
  }
  return env_.importCell ? env_.importCell(stub.pointerCell) : "";
}

}  // namespace vt::crash
