#include "crash/core/stack_walker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crash/core/stack_raw_list.h"
#include "crash/core/walker_test_support.h"

namespace vt::crash {
namespace {

using test::FakeSymbols;
using test::SyntheticImage;

// A 32-bit program: main calls funcA (E8), funcA calls funcB through a pointer cell (FF 15),
// funcB has no frame of its own and calls funcC (E8), which faults at 00401063. helper also
// calls funcC; a stale return into it lies on the stack. ping and pong call each other;
// viaPointer sets up its frame around another instruction and calls through a register.
std::vector<uint8_t> Code() {
  std::vector<uint8_t> code(0x1000, 0xCC);
  auto put = [&](uint32_t address, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), code.begin() + (address - 0x401000));
  };
  put(0x401000, {0x55, 0x89, 0xE5, 0xE8, 0x18, 0, 0, 0, 0x5D, 0xC3});           // main
  put(0x401020, {0x55, 0x89, 0xE5, 0xFF, 0x15, 0, 0x30, 0x40, 0, 0x5D, 0xC3});  // funcA
  put(0x401040, {0xE8, 0x1B, 0, 0, 0, 0xC3});                                   // funcB
  put(0x401060, {0x55, 0x89, 0xE5, 0xA1, 0, 0, 0, 0, 0x5D, 0xC3});              // funcC
  put(0x401080, {0x55, 0x89, 0xE5, 0xE8, 0xD8, 0xFF, 0xFF, 0xFF, 0x5D, 0xC3});  // helper
  put(0x4010A0, {0x55, 0x89, 0xE5, 0xE8, 0x18, 0, 0, 0, 0x5D, 0xC3});           // ping
  put(0x4010C0, {0x55, 0x89, 0xE5, 0xE8, 0xD8, 0xFF, 0xFF, 0xFF, 0x5D, 0xC3});  // pong
  put(0x4010E0, {0xFF, 0xD0, 0xFF, 0x25, 0, 0x30, 0x40, 0, 0x9A, 1, 2, 3, 4, 5, 6});
  put(0x401100, {0x55, 0x31, 0xC9, 0x89, 0xE5, 0xFF, 0xD0, 0x5D, 0xC3});  // viaPointer
  return code;
}

constexpr uint32_t kFault = 0x401063;

template <size_t N>
void ExpectRawStack(const std::vector<RawStackEntry>& entries, const RawStackEntry (&expected)[N]) {
  ASSERT_EQ(entries.size(), N);
  for (size_t i = 0; i < N; ++i) {
    EXPECT_EQ(entries[i].chain, expected[i].chain) << i;
    EXPECT_EQ(entries[i].address, expected[i].address) << i;
  }
}

struct Program {
  SyntheticImage image{X86Mode::Bits32};
  FakeSymbols symbols;
  StackWalkInput input;

  // Writes the words of the stack from 0x12FF00 up.
  template <size_t N>
  void PutStack(const uint32_t (&stack)[N]) {
    for (size_t i = 0; i < N; ++i) image.PutWord(0x12FF00 + 4 * i, stack[i]);
  }
  // The raw list of the whole stack, found without a frame pointer.
  std::vector<RawStackEntry> RawList() const {
    std::vector<RawStackEntry> entries;
    EXPECT_TRUE(
        DecodeRawStack(StackRangeToTrace(image, 0, 0x12FF28, 0x12FF00, false, 0, 0), 4, &entries));
    return entries;
  }

  Program() {
    image.AddRegion(0x401000, Code());
    image.AddRegion(0x403000, {0x40, 0x10, 0x40, 0x00});  // the cell: funcB
    image.AddRegion(0x12FF00, std::vector<uint8_t>(0x28, 0));
    image.AddModule({0x400000, "prog.exe", 0x400000, 0x404000, 0x401000, 0x402000});
    const uint32_t stack[] = {
        5,         // 12ff00 a small local
        0x401088,  // 12ff04 stale return into helper
        0x12FF14,  // 12ff08 funcC's saved frame pointer (funcA's frame)
        0x401045,  // 12ff0c return into funcB
        0x401029,  // 12ff10 return into funcA
        0x12FF20,  // 12ff14 funcA's saved frame pointer
        0x401008,  // 12ff18 return into main
        0x401009,  // 12ff1c a value after data
        0,         // 12ff20 main's saved frame pointer: the chain ends
        0x500000,  // 12ff24 outside every module
    };
    PutStack(stack);
    symbols.functions = {
        {0x401000, 0x401010, "main", "Main", {{0x401000, 10}, {0x401003, 11}}},
        {0x401020, 0x401030, "funcA", "Work", {{0x401020, 20}, {0x401023, 22}}},
        {0x401040, 0x401050, "funcB", "Work", {{0x401040, 30}}},
        {0x401060, 0x401070, "funcC", "Work", {{0x401060, 40}, {0x401063, 42}}},
        {0x401080, 0x401090, "helper", "Util", {{0x401080, 50}, {0x401083, 51}}},
        {0x4010A0, 0x4010B0, "ping", "Util", {{0x4010A0, 60}, {0x4010A3, 61}}},
        {0x4010C0, 0x4010D0, "pong", "Util", {{0x4010C0, 70}, {0x4010C3, 71}}},
        {0x401100, 0x401110, "viaPointer", "Util", {{0x401100, 80}, {0x401105, 81}}},
    };
    input.framePointer = 0x12FF08;
    input.stackBottom = 0x12FF00;
    input.stackTop = 0x12FF28;
    input.exceptionAddress = kFault;
    input.exceptionAddressKnown = true;
  }
  StackWalkResult Walk(StackWalkOptions options = {}) const {
    return BuildStackTrace(image, symbols, options, input);
  }
};

TEST(StackWalker, ListsTheCallsOfASyntheticProgramInOrder) {
  Program program;
  StackWalkOptions options;
  options.showRelAddrs = options.showRelLines = true;
  StackWalkResult result = program.Walk(options);
  EXPECT_EQ(result.text,
            "00401063 +3 prog.exe Work 42 +2 funcC\r\n"
            "00401040 +0 prog.exe Work 30 +0 funcB\r\n"
            "00401023 +3 prog.exe Work 22 +2 funcA\r\n"
            "00401003 +3 prog.exe Main 11 +1 main");
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.hasLine);
  EXPECT_EQ(result.firstAddress, kFault);
  EXPECT_EQ(result.firstFunctionStart, 0x401060u);
  ASSERT_EQ(result.lines.size(), 4u);
  EXPECT_EQ(result.lines[2].function, "funcA");
  EXPECT_EQ(result.lines[2].offset, 3u);
}

// funcA inlined into itself: its first address has a later line of its own than the one it
// faults on. Its line is shown alone, with no negative distance from the function's start.
TEST(StackWalker, ALineBeforeTheFunctionsFirstLineShowsWithoutItsDistance) {
  Program program;
  program.symbols.functions[1].lines = {{0x401020, 24}, {0x401023, 22}};
  StackWalkOptions options;
  options.showRelAddrs = options.showRelLines = true;
  const std::string text = program.Walk(options).text;
  EXPECT_NE(text.find("00401023 +3 prog.exe Work    22 funcA\r\n"), std::string::npos) << text;
  EXPECT_EQ(FormatStackAddress(program.image, program.symbols, 0x401023, true, true),
            "00401023 +3 prog.exe Work 22 +0 funcA");
}

TEST(StackWalker, PadsColumnsToTheWidestValue) {
  Program program;
  program.symbols.functions[0].unit = "MainProgram";
  program.symbols.functions[0].lines.push_back({0x401003, 1100});
  StackWalkResult result = program.Walk();
  EXPECT_EQ(result.text,
            "00401063 prog.exe Work        42   funcC\r\n"
            "00401040 prog.exe Work        30   funcB\r\n"
            "00401023 prog.exe Work        22   funcA\r\n"
            "00401003 prog.exe MainProgram 1100 main");
}

TEST(StackWalker, TestsTheCodeBeforeAReturnAddress) {
  Program program;
  const struct {
    uint64_t value;
    bool candidate;
  } cases[] = {
      {0, false},        {7, false}, {0x401008, true},  // E8 rel32
      {0x401029, true},                                 // FF 15 and a 4-byte cell address
      {0x4010E2, true},                                 // FF D0, call eax
      {0x4010E8, false},                                // FF 25 is a jump
      {0x4010EF, true},                                 // 9A far call
      {0x401009, false},                                // a value after data
      {0x500000, false},                                // nothing readable before it
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsReturnAddressCandidate(program.image, c.value), c.candidate) << std::hex << c.value;
}

TEST(StackWalker, TestsCallsEndingAtAReturnAddressIn64BitCode) {
  SyntheticImage image(X86Mode::Bits64);
  std::vector<uint8_t> code = {
      0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,  // 1000 nop
      0xE8, 1,    2,    3,    4,                       // 1008 call rel32
      0xFF, 0x15, 1,    2,    3,    4,                 // 100d call [rip + disp32]
      0x41, 0xFF, 0xD3,                                // 1013 call r11
      0xFF, 0x94, 0x24, 1,    2,    3,    4,           // 1016 call [rsp + disp32]
      0x48, 0x8B, 0x05, 1,    2,    3,    4,           // 101d mov rax, [rip + disp32]
      0xFF, 0xE0,                                      // 1024 jmp rax
  };
  code.resize(0x40, 0x90);
  image.AddRegion(0x1000, code);
  const struct {
    uint64_t value;
    bool candidate;
  } cases[] = {{0x100d, true}, {0x1013, true},  {0x1016, true},
               {0x101d, true}, {0x1024, false}, {0x1026, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsReturnAddressCandidate(image, c.value), c.candidate) << std::hex << c.value;
}

TEST(StackWalker, KeepsTheFrameChainAndCallsInTheRawList) {
  Program program;
  std::string raw = StackRangeToTrace(program.image, 0x12FF08, 0x12FF28, 0x12FF00, true, kFault, 0);
  std::vector<RawStackEntry> entries;
  ASSERT_TRUE(DecodeRawStack(raw, 4, &entries));
  ASSERT_EQ(entries.size(), 5u);
  const RawStackEntry expected[] = {
      {true, 0x401008}, {false, 0x401029}, {true, 0x401045}, {false, 0x401088}, {true, kFault}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].chain, expected[i].chain) << i;
    EXPECT_EQ(entries[i].address, expected[i].address) << i;
  }
  EXPECT_EQ(raw.size(), 4u + 5 * 5);
  // The list never trusts its count.
  EXPECT_FALSE(DecodeRawStack(raw.substr(0, raw.size() - 1), 4, &entries));
  raw[0] = 9;
  EXPECT_FALSE(DecodeRawStack(raw, 4, &entries));
  EXPECT_TRUE(entries.empty());
}

// A thread stopped in code that keeps no frame pointer: the register holds anything, and the
// chain of the frames above is found in the stack itself.
TEST(StackWalker, FindsTheFrameChainInTheStackWithoutAFramePointer) {
  Program program;
  const uint32_t stack[] = {
      5,         // 12ff00 a local of the code without frame pointers
      0x12FF0C,  // 12ff04 funcB's frame: the saved frame pointer of funcA's frame
      0x401045,  // 12ff08 return into funcB
      0x12FF14,  // 12ff0c funcA's frame
      0x401029,  // 12ff10 return into funcA
      0,         // 12ff14 main's frame: the chain ends
      0x401008,  // 12ff18 return into main
      0,        0, 0,
  };
  program.PutStack(stack);
  const RawStackEntry expected[] = {{true, 0x401008}, {true, 0x401029}, {true, 0x401045}};
  ExpectRawStack(program.RawList(), expected);
}

// What an earlier call left in the stack links to the same caller as the present callee, from
// further down: the chain found in the stack passes over it.
TEST(StackWalker, TheFrameChainFoundInTheStackSkipsFramesAnEarlierCallLeft) {
  Program program;
  const uint32_t stack[] = {
      0x12FF14,  // 12ff00 left by an earlier call of funcA: its frame
      0x401088,  // 12ff04 return into helper
      5,         // 12ff08 a local
      0x12FF14,  // 12ff0c funcB's frame: funcA's present callee
      0x401045,  // 12ff10 return into funcB
      0x12FF1C,  // 12ff14 funcA's frame
      0x401029,  // 12ff18 return into funcA
      0,         // 12ff1c main's frame: the chain ends
      0x401008,  // 12ff20 return into main
      0,
  };
  program.PutStack(stack);
  const RawStackEntry expected[] = {
      {true, 0x401008},
      {true, 0x401029},
      {true, 0x401045},
      {false, 0x401088},
      {false, 0x12FF14}};  // the stale link passes the 32-bit byte test, but no more
  ExpectRawStack(program.RawList(), expected);
}

// pong called ping, and an earlier call left a frame of helper in the room of pong's locals,
// linking to pong's frame from above ping's. Only ping's frame returns into the function that
// ping's caller called, and pong keeps a frame pointer: nothing in its frame is live.
TEST(StackWalker, AFrameAnEarlierCallLeftInACallersRoomIsStale) {
  Program program;
  const uint32_t stack[] = {
      0x12FF18,  // 12ff00 ping's frame: pong's present callee
      0x4010C8,  // 12ff04 return into pong
      0x12FF18,  // 12ff08 left in pong's room by an earlier call: a frame linking to pong's
      0x401088,  // 12ff0c return into helper
      5,         // 12ff10 a local
      5,         // 12ff14 a local
      0x12FF20,  // 12ff18 pong's frame
      0x4010A8,  // 12ff1c return into ping
      0,         // 12ff20 the outer frame: the chain ends
      0x401008,  // 12ff24 return into main
  };
  program.PutStack(stack);
  const RawStackEntry expected[] = {
      {true, 0x401008}, {true, 0x4010A8}, {false, 0x401088}, {true, 0x4010C8}};
  ExpectRawStack(program.RawList(), expected);
  program.input.framePointer = 0;
  program.input.exceptionAddress = 0x4010A3;
  EXPECT_EQ(program.Walk().text,
            "004010a3 prog.exe Util 61 ping\r\n"
            "004010c3 prog.exe Util 71 pong\r\n"
            "004010a3 prog.exe Util 61 ping\r\n"
            "00401003 prog.exe Main 11 main");
}

// viaPointer called ping through a register, so its call names no callee; an earlier call left
// a return into helper in viaPointer's room. viaPointer keeps a frame pointer, so everything
// between ping's frame and viaPointer's own is its frame, and nothing there is live.
TEST(StackWalker, AReturnAddressInTheRoomOfAFrameKeepingFunctionIsStale) {
  Program program;
  const uint32_t stack[] = {
      0x12FF14,  // 12ff00 ping's frame
      0x401107,  // 12ff04 return into viaPointer
      0x401088,  // 12ff08 left in viaPointer's room: return into helper
      5,         // 12ff0c a local
      5,         // 12ff10 a local
      0x12FF1C,  // 12ff14 viaPointer's frame
      0x401008,  // 12ff18 return into main
      0,         // 12ff1c main's frame: the chain ends
      0,        0,
  };
  program.PutStack(stack);
  program.input.framePointer = 0x12FF00;
  program.input.exceptionAddress = 0x4010A3;
  EXPECT_EQ(program.Walk().text,
            "004010a3 prog.exe Util 61 ping\r\n"
            "00401105 prog.exe Util 81 viaPointer\r\n"
            "00401003 prog.exe Main 11 main");
}

TEST(StackWalker, WalksAPreparedListLikeTheStack) {
  Program program;
  std::string text = program.Walk().text;
  program.input.rawStack =
      StackRangeToTrace(program.image, 0x12FF08, 0x12FF28, 0x12FF00, true, kFault, 0);
  EXPECT_EQ(program.Walk().text, text);
}

std::string RawList(std::vector<RawStackEntry> entries) {
  return EncodeRawStack(entries, 4);
}

TEST(StackWalker, LeavesOneCopyOfARecursion) {
  Program program;
  program.input.exceptionAddress = 0x4010A1;
  std::vector<RawStackEntry> entries = {{true, 0x401008}};
  for (int i = 0; i < 20; ++i) {
    entries.push_back({true, 0x4010A8});
    entries.push_back({true, 0x4010C8});
  }
  entries.push_back({true, 0x4010A1});
  program.input.rawStack = RawList(entries);
  EXPECT_EQ(program.Walk().text,
            "004010a1 prog.exe Util 60 ping\r\n"
            "004010c3 prog.exe Util 71 pong\r\n"
            "004010a3 prog.exe Util 61 ping\r\n"
            "00401003 prog.exe Main 11 main");
}

TEST(StackWalker, HidesFunctionsWithoutLinesButKeepsTheTopItem) {
  Program program;
  program.symbols.functions[2].lines.clear();  // funcB
  program.symbols.functions[3].lines.clear();  // funcC, where it faults
  StackWalkOptions options;
  options.hideUglyItems = true;
  EXPECT_EQ(program.Walk(options).text,
            "00401063 prog.exe Work    funcC\r\n"
            "00401023 prog.exe Work 22 funcA\r\n"
            "00401003 prog.exe Main 11 main");
  options.showRelLines = true;  // a call on a function's first line still has a line
  program.symbols.functions[2].lines = {{0x401040, 30}};
  EXPECT_THAT(program.Walk(options).text, ::testing::HasSubstr("30 +0 funcB"));
}

std::vector<std::string> Functions(const StackWalkResult& result) {
  std::vector<std::string> names;
  for (const StackLine& line : result.lines) names.push_back(line.function);
  return names;
}

TEST(StackWalker, LeavesOutWhatTheOptionsAskFor) {
  const struct {
    const char* what;
    bool quick, hideCxxThrow, rawList;
    const char* renameFuncB;
    std::vector<std::string> functions;
  } cases[] = {
      {"all", false, false, false, nullptr, {"funcC", "funcB", "funcA", "main"}},
      {"quick: no chain removes the stale call",
       true,
       false,
       false,
       nullptr,
       {"funcC", "helper", "funcB", "funcA", "main"}},
      {"throw frames and what they called", false, true, false, "__cxa_throw", {"funcA", "main"}},
      {"throw frames kept",
       false,
       false,
       false,
       "__cxa_throw",
       {"funcC", "__cxa_throw", "funcA", "main"}},
      {"the fault handler inside the trampoline",
       false,
       false,
       true,
       "__restore_rt",
       {"__restore_rt", "funcA", "main"}},
      {"no prepared list: the trampoline stays",
       false,
       false,
       false,
       "__restore_rt",
       {"funcC", "__restore_rt", "funcA", "main"}},
  };
  for (const auto& c : cases) {
    Program program;
    if (c.renameFuncB) program.symbols.functions[2].name = c.renameFuncB;
    if (c.rawList)
      program.input.rawStack =
          StackRangeToTrace(program.image, 0x12FF08, 0x12FF28, 0x12FF00, true, kFault, 0);
    StackWalkOptions options;
    options.quick = c.quick;
    options.hideCxxThrow = c.hideCxxThrow;
    EXPECT_EQ(Functions(program.Walk(options)), c.functions) << c.what;
  }
}

TEST(StackWalker, FormatsAnAddressWithAndWithoutSymbols) {
  Program program;
  const struct {
    uint64_t address;
    bool relAddr, relLine;
    const char* text;
  } cases[] = {
      {0x401023, false, false, "00401023 prog.exe Work 22 funcA"},
      {0x401023, true, true, "00401023 +3 prog.exe Work 22 +2 funcA"},
      {0x401a00, false, false, "00401a00 ???"},
      {0x401a00, true, true, "00401a00 +0 ???"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatStackAddress(program.image, program.symbols, c.address, c.relAddr, c.relLine),
              c.text);
}

TEST(StackWalker, ShowsOnlyTheTopItemWithoutSymbols) {
  Program program;
  program.symbols.functions.clear();
  EXPECT_EQ(program.Walk().text, "00401063 prog.exe");
}

class CancelAt : public WalkProgress {
 public:
  std::atomic<uint8_t> cancel{0};
  std::vector<int> seen;
  int at = 0;
  void Progress(int value) override {
    seen.push_back(value);
    if (seen.size() == size_t(at)) cancel = 1;
  }
};

TEST(StackWalker, ReportsProgressUpToTheEnd) {
  Program program;
  CancelAt progress;
  program.input.progress = &progress;
  program.Walk();
  ASSERT_FALSE(progress.seen.empty());
  EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
  EXPECT_EQ(progress.seen.back(), 1000);
}

TEST(StackWalker, ACancelDuringCollectionGivesAPartialResult) {
  Program program;
  CancelAt progress;
  progress.at = 2;  // the collection's start, then its first item
  program.input.progress = &progress;
  program.input.cancel = &progress.cancel;
  StackWalkResult result = program.Walk();
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.text, "00401003 prog.exe Main 11 main");
}

class FailingSymbols : public FakeSymbols {
 public:
  bool Describe(uint64_t address, AddressSymbol* out) const override {
    if (address != kFault) throw std::runtime_error("broken map");
    return FakeSymbols::Describe(address, out);
  }
};

TEST(StackWalker, AFailingPhaseGivesTheInternalErrorText) {
  Program program;
  FailingSymbols symbols;
  symbols.functions = program.symbols.functions;
  StackWalkResult result = BuildStackTrace(program.image, symbols, {}, program.input);
  EXPECT_EQ(result.text,
            ">> internal error in CollectPossibleStackItems\r\n"
            ">> original exception location: \r\n"
            "00401063 prog.exe Work 42 funcC");
  EXPECT_FALSE(result.complete);
}

TEST(StackWalker, TheChecksumNamesTheCrash) {
  Program program;
  uint32_t first = program.Walk().checksum;
  EXPECT_EQ(program.Walk().checksum, first);
  // The same calls with other lines and other stale values give the same checksum.
  program.symbols.functions[1].lines = {{0x401020, 120}};
  program.image.PutWord(0x12FF04, 0x4010A8);
  EXPECT_EQ(program.Walk().checksum, first);
  // Another fault location does not.
  program.input.exceptionAddress = 0x401068;
  EXPECT_NE(program.Walk().checksum, first);
}

}  // namespace
}  // namespace vt::crash
