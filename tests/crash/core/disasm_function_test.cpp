/*
 * Runs FunctionParser and the listing code over two prebuilt binaries, one 32-bit and one 64-bit,
 * and compares the results with offsets and texts written out here. Each fixture loads its file at
 * a fixed base, so an expected address is that base plus an offset from the enums. What the bytes
 * cannot tell, such as a routine's name or where the run-time's handlers lie, comes in through
 * ParserEnvironment, while ListingOptions shapes the printed text. The 32-bit call and exception
 * tests analyse one function with and without such a fact to show what it changes.
 */
#include "crash/core/disasm_function.h"

#include <gtest/gtest.h>

#include <set>

#include "crash/core/disasm_listing.h"
#include "crash/core/disasm_test_support.h"
#include "crash/core/x86_buffer_memory.h"
#include "crash/core/x86_text.h"

namespace vt::crash {
namespace {

constexpr uint64_t kBase32 = 0x401000;
// Needs more than 32 bits, so cutting an address to 32 bits anywhere would fail these tests. The
// expected texts spell it out and have to change with it.
constexpr uint64_t kBase64 = 0x555555554000;
// Lies outside the 64-bit fixture, so only its name can tell the parser that the routine does not
// return. It has to equal the destination of the fixture's import stub.
constexpr uint64_t kAbort = 0x7f0000001000;

// Offsets of the functions and labels in functions32.s and functions64.s.
enum : uint64_t {
  kSwitchFn = 0x000,
  kLoopTop = 0x006,
  kTable = 0x013,
  kGapFn = 0x100,
  kGapBody = 0x106,
  kGapSecond = 0x10d,
  kGapBad = 0x114,
  kGapEnd2 = 0x116,
  kGapEnd = 0x117,
  kPatchOk = 0x200,
  kPatchShort = 0x220,
  kPatchTiny = 0x240,
  kCallsFn = 0x260,
  kCell = 0x2a0,
  kCallee = 0x2a4,
  kNoReturn = 0x2a5,
  kFramesFn = 0x300,
  kExceptHandler = 0x340,
  kExceptTable = 0x345,
  kOnElse = 0x359,
  kOnFirst = 0x35f,
  kOnSecond = 0x365,
  kFinallyHandler = 0x380,
  kAfterFinally = 0x38a,
  kFinallyCode = 0x390,
  kOnException = 0x3c0,
  kHandleFinally = 0x3c1,
};
enum : uint64_t {
  k64CallsFn = 0x000,
  k64Callee = 0x080,
  k64ImportCell = 0x060,
  k64LongFn = 0x100,
  k64LoopFn = 0x200
};

class Fixture32 : public testing::Test {
 protected:
  Fixture32() : memory_(test::ReadFixture("functions32.bin"), kBase32) {}
  // A missing file reads as an empty buffer, for which both bounds are equal. The fatal assertion
  // in SetUp keeps the test body from running on it.
  void SetUp() override { ASSERT_GT(memory_.end(), memory_.base()) << "fixture missing"; }
  // Takes an offset, not an address, and builds a new parser for each call, so no parser state
  // passes from one analysis to the next.
  FunctionInfo Analyse(uint64_t offset, ParserEnvironment env = {}) {
    return FunctionParser(memory_, X86Mode::Bits32, std::move(env)).Analyse(kBase32 + offset);
  }
  // Subtracts the base so that the set can be compared with the enum's offsets.
  static std::set<uint64_t> Starts(const FunctionInfo& info) {
    std::set<uint64_t> out;
    for (auto& area : info.areas) out.insert(area.start - kBase32);
    return out;
  }
  BufferMemory memory_;
};

TEST_F(Fixture32, CaseTableAndSplitArea) {
  FunctionInfo info = Analyse(kSwitchFn);
  ASSERT_TRUE(info.valid) << info.errorText;
  ASSERT_EQ(info.caseTables.size(), 1u);
  EXPECT_EQ(info.caseTables[0].address, kBase32 + kTable);
  EXPECT_EQ(info.caseTables[0].entries.size(), 4u);  // cmp eax, 3; ja: entries 0-3
  // The backward jump to loop_top split the first area there.
  EXPECT_TRUE(Starts(info).count(kLoopTop));
  auto table = std::find_if(info.areas.begin(), info.areas.end(),
                            [](const CodeArea& a) { return a.caseTable; });
  ASSERT_NE(table, info.areas.end());
  // Four entries of 4 bytes: the area runs from 0x401013 to 0x401023, where the first case's code
  // begins.
  EXPECT_EQ(table->end - table->start, 16u);
  // The backward jump lands at 0x401006, beyond the first five bytes of the entry, so the loop
  // does not make the function unpatchable.
  EXPECT_TRUE(info.patchable);
}

TEST_F(Fixture32, SwitchListing) {
  FunctionParser parser(memory_, X86Mode::Bits32);
  // With no symbol lookup the header falls back to sub_ plus the address, and the default options
  // give neither a line column nor an exception mark.
  std::string text = ParseFunctionListing(parser, kBase32 + kSwitchFn, {});
  const char* expected =
      "sub_00401000\r\n"
      "loc_00401000:  ; function entry point\r\n"
      "00401000   push    ebp\r\n"
      "00401001   mov     ebp, esp\r\n"
      "00401003   mov     eax, [ebp+8]\r\n"
      "loc_00401006:\r\n"
      "00401006   dec     eax\r\n"
      "00401007   cmp     eax, 3\r\n"
      "0040100a   ja      loc_0040103f\r\n"
      "0040100c   jmp     dword ptr [eax*4+$401013]\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "  dd loc_00401023  ; case jump table\r\n"
      "  dd loc_0040102a\r\n"
      "  dd loc_00401031\r\n"
      "  dd loc_00401038\r\n"
      "loc_00401023:\r\n"
      "00401023   mov     eax, $a\r\n"
      "00401028   jmp     loc_00401041\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "loc_0040102a:\r\n"
      "0040102a   mov     eax, $b\r\n"
      "0040102f   jmp     loc_00401041\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "loc_00401031:\r\n"
      "00401031   mov     eax, $c\r\n"
      "00401036   jmp     loc_00401006\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "loc_00401038:\r\n"
      "00401038   mov     eax, $d\r\n"
      "0040103d   jmp     loc_00401041\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "loc_0040103f:\r\n"
      "0040103f   xor     eax, eax\r\n"
      "loc_00401041:\r\n"
      "00401041   pop     ebp\r\n"
      "00401042   ret\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(Fixture32, GapThatParsesIsKeptAndOneThatDoesNotIsDropped) {
  FunctionInfo info = Analyse(kGapFn);
  ASSERT_TRUE(info.valid) << info.errorText;
  // mov eax, n takes 5 bytes, hence 0x106 + 5 = 0x10b and 0x10d + 5 = 0x112. The set is compared
  // exactly, so an extra area fails the test as much as a missing one.
  EXPECT_EQ(Starts(info),
            (std::set<uint64_t>{kGapFn, kGapBody, kGapBody + 5, kGapSecond, kGapSecond + 5,
                                kGapEnd2, kGapEnd}));  // mov eax, n starts a new area after it
  EXPECT_FALSE(Starts(info).count(kGapBad));
}

TEST_F(Fixture32, PatchableNeedsFiveBytesAndNoShortBranchAtTheEntry) {
  EXPECT_TRUE(Analyse(kPatchOk).patchable);
  EXPECT_FALSE(Analyse(kPatchShort).patchable);
  EXPECT_TRUE(Analyse(kPatchShort).valid);
  EXPECT_FALSE(Analyse(kPatchTiny).patchable);
}

TEST_F(Fixture32, CallsThroughCellRegisterAndOneThatDoesNotReturn) {
  ParserEnvironment env;
  env.symbol = [](uint64_t a) { return a == kBase32 + kNoReturn ? std::string("abort") : ""; };
  FunctionInfo info = Analyse(kCallsFn, env);
  ASSERT_TRUE(info.valid) << info.errorText;
  ASSERT_EQ(info.calls.size(), 3u);  // the call of the next instruction is none
  // For a call through memory, pointerCell is where the pointer is stored, 0x4012a0, and target is
  // the value read from it, 0x4012a4.
  EXPECT_EQ(info.calls[0].pointerCell, kBase32 + kCell);
  EXPECT_EQ(info.calls[0].target, kBase32 + kCallee);
  EXPECT_FALSE(info.calls[0].relative);
  EXPECT_EQ(info.calls[1].target, kBase32 + kCallee);  // mov ecx, callee; call ecx
  EXPECT_EQ(info.calls[2].target, kBase32 + kNoReturn);
  EXPECT_TRUE(info.calls[2].relative);
  EXPECT_EQ(info.areas.back().end, kBase32 + 0x277);  // the bytes after abort are not code
  // Without the name the parse runs on into the bytes after the call and fails there.
  FunctionInfo unnamed = Analyse(kCallsFn);
  EXPECT_FALSE(unnamed.valid);
  EXPECT_EQ(unnamed.errorCode, kErrorInvalidData);
  EXPECT_EQ(unnamed.errorAddress, kBase32 + 0x277);
}

// The run-time's routines are named functions of their own.
ParserEnvironment RunTimeNames() {
  // Gives names only. A test that wants the handlers followed also has to fill in the addresses in
  // env.runtime.
  ParserEnvironment env;
  env.symbol = [](uint64_t a) {
    if (a == kBase32 + kOnException) return std::string("@HandleOnException");
    if (a == kBase32 + kHandleFinally) return std::string("@HandleFinally");
    return std::string();
  };
  return env;
}

TEST_F(Fixture32, ExceptionFramesAndRunTimeHandlers) {
  ParserEnvironment env = RunTimeNames();
  // With these addresses the parser goes on from a frame's handler to its on-clauses. The names
  // alone are not enough, as the next test shows.
  env.runtime.handleOnException = kBase32 + kOnException;
  env.runtime.handleFinally = kBase32 + kHandleFinally;
  FunctionInfo info = Analyse(kFramesFn, env);
  ASSERT_TRUE(info.valid) << info.errorText;
  std::set<uint64_t> starts = Starts(info);
  // kExceptTable is data, yet it is expected too: the class table gets an area of its own, like
  // the code around it.
  for (uint64_t a : {kExceptHandler, kExceptTable, kOnFirst, kOnSecond, kOnElse, kFinallyHandler,
                     kAfterFinally, kFinallyCode})
    EXPECT_TRUE(starts.count(a)) << std::hex << a;
  // The zero bytes between the function's return and the handler decode, but only run on into
  // the handler: padding, not code.
  EXPECT_FALSE(starts.count(0x320));
  auto on = std::find_if(info.exceptionFrames.begin(), info.exceptionFrames.end(),
                         [](auto& f) { return f.kind == ExceptionFrame::kOnException; });
  ASSERT_NE(on, info.exceptionFrames.end());
  ASSERT_EQ(on->classes.size(), 2u);
  EXPECT_EQ(on->classes[1].exceptionClass, 0x500010u);
  EXPECT_EQ(on->classes[1].handler, kBase32 + kOnSecond);
  EXPECT_EQ(on->elseHandler, kBase32 + kOnElse);

  FunctionParser parser(memory_, X86Mode::Bits32, env);
  ListingOptions options;
  options.className = [](uint64_t c) {
    // Knows the first class only, so the second, 0x500010, comes out as EUnknown in the text
    // below.
    return c == 0x500000 ? std::string("EAccessViolation") : "";
  };
  std::string text = ParseFunctionListing(parser, kBase32 + kFramesFn, options);
  EXPECT_NE(text.find("\r\n  on EAccessViolation do loc_0040135f\r\n"
                      "  on EUnknown do loc_00401365\r\n"
                      "  else loc_00401359\r\n"),
            std::string::npos)
      << text;
}

TEST_F(Fixture32, WithoutTheRunTimeTheHandlersAreNotFollowed) {
  // Same function and names as in the test above, but env.runtime is left unset, so the difference
  // comes from the two handler addresses alone.
  FunctionInfo info = Analyse(kFramesFn, RunTimeNames());
  ASSERT_TRUE(info.valid) << info.errorText;
  EXPECT_FALSE(Starts(info).count(kOnFirst));
  EXPECT_TRUE(Starts(info).count(kExceptHandler));  // the frame's handler itself is code
}

TEST_F(Fixture32, EntryOutsideMemoryIsAnInvalidParameter) {
  FunctionInfo info = FunctionParser(memory_, X86Mode::Bits32).Analyse(0x1000);
  EXPECT_FALSE(info.valid);
  EXPECT_EQ(info.errorCode, kErrorInvalidParameter);
  EXPECT_EQ(info.errorAddress, 0x1000u);
}

class Fixture64 : public testing::Test {
 protected:
  Fixture64() : memory_(test::ReadFixture("functions64.bin"), kBase64) {}
  void SetUp() override { ASSERT_GT(memory_.end(), memory_.base()) << "fixture missing"; }
  BufferMemory memory_;
};

TEST_F(Fixture64, ImportJumpToARoutineThatDoesNotReturnEndsTheArea) {
  ParserEnvironment env;
  // The name belongs to the final destination, not to the stub, so the parser has to follow the
  // stub's jump before it can know that the call does not return.
  env.symbol = [](uint64_t a) { return a == kAbort ? std::string("abort") : ""; };
  FunctionInfo info = FunctionParser(memory_, X86Mode::Bits64, env).Analyse(kBase64);
  ASSERT_TRUE(info.valid) << info.errorText;
  ASSERT_EQ(info.calls.size(), 2u);
  EXPECT_EQ(info.calls[0].target, kBase64 + k64Callee);  // movabs rax, callee; call rax
  EXPECT_EQ(info.calls[1].target, kAbort);               // the stub's destination
  // The call at offset 0x17 is 5 bytes long, and 0x17 + 5 = 0x1c is the first byte after it.
  EXPECT_EQ(info.areas.back().end, kBase64 + 0x1c);
  std::string text =
      ParseFunctionListing(FunctionParser(memory_, X86Mode::Bits64, env), kBase64, {});
  EXPECT_NE(text.find("\r\n0000555555554017   call    abort\r\n"), std::string::npos) << text;
  // The operand counts from the next instruction: the lea at offset 4 is 7 bytes long, so the
  // string lies at 4 + 7 + 0x85 = 0x90.
  EXPECT_NE(text.find("lea     rdi, [rip+$85]  ; 'hello, world'\r\n"), std::string::npos);
}

TEST_F(Fixture64, ImportCellNameAloneIsEnough) {
  // A lazily bound cell does not yet hold the routine's address; its relocation names it.
  ParserEnvironment env;
  // Receives the cell's own address, not its content. env.symbol stays unset, so this name is the
  // only sign that the call does not return.
  env.importCell = [](uint64_t cell) {
    return cell == kBase64 + k64ImportCell ? std::string("__stack_chk_fail") : "";
  };
  FunctionInfo info = FunctionParser(memory_, X86Mode::Bits64, env).Analyse(kBase64);
  ASSERT_TRUE(info.valid) << info.errorText;
  EXPECT_EQ(info.areas.back().end, kBase64 + 0x1c);
}

TEST_F(Fixture64, ListingWithLineColumnAndStringComment) {
  ParserEnvironment env;
  env.symbol = [](uint64_t a) {
    return a == kBase64 + k64LoopFn ? std::string("loop_fn") : std::string();
  };
  FunctionParser parser(memory_, X86Mode::Bits64, env);
  ListingOptions options;
  // Ties each line number to its address: offset 0x0a gives 10 + 90 = 100 and 0x0d gives 103. The
  // column thereby holds both two-digit and three-digit numbers.
  options.lineOf = [](uint64_t a) { return int(a - kBase64 - k64LoopFn) + 90; };
  options.exceptionAddress = kBase64 + k64LoopFn + 0x0d;
  std::string text = ParseFunctionListing(parser, kBase64 + k64LoopFn, options);
  const char* expected =
      "public loop_fn\r\n"
      "loc_0000555555554200:  ; function entry point\r\n"
      "0000555555554200    90 xor     eax, eax\r\n"
      "loc_0000555555554202:\r\n"
      "0000555555554202    92 add     eax, edi\r\n"
      "0000555555554204    94 dec     edi\r\n"
      "0000555555554206    96 jnz     loc_0000555555554202\r\n"
      "0000555555554208    98 test    esi, esi\r\n"
      "000055555555420a   100 js      loc_000055555555420d\r\n"
      "000055555555420c   102 ret\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n"
      "loc_000055555555420d:\r\n"
      "000055555555420d > 103 neg     eax\r\n"
      "000055555555420f   105 ret\r\n"
      "; ---------------------------------------------------------\r\n"
      "\r\n";
  EXPECT_EQ(text, expected);
}

// Splits at CRLF and drops the separators. An empty line becomes an empty string, and the final
// CRLF adds no entry. The text has to end in CRLF, since the search goes on two characters after
// the one found.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find("\r\n", pos);
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

TEST_F(Fixture64, ListingLongerThanTwelveTenthsOfTheLimitIsCutAroundTheException) {
  FunctionParser parser(memory_, X86Mode::Bits64);
  ListingOptions options;
  options.exceptionAddress = kBase64 + k64LongFn + 20 * 4;  // the 21st of 40 adds
  // 45 lines: header, label, 40 adds, ret, separator, empty line.
  options.limit = 38;  // 45 <= 38 * 12 / 10
  EXPECT_EQ(Lines(ParseFunctionListing(parser, kBase64 + k64LongFn, options)).size(), 45u);
  options.limit = 10;
  auto lines = Lines(ParseFunctionListing(parser, kBase64 + k64LongFn, options));
  ASSERT_EQ(lines.size(), 1u + 1 + 21 + 1);
  EXPECT_EQ(lines[0], "sub_0000555555554100");
  EXPECT_EQ(lines[1], "[...]");
  // Each add is 4 bytes long, so ten lines back from 0x150 is 0x150 - 40 = 0x128, and ten lines on
  // is 0x178.
  EXPECT_EQ(lines[2], "0000555555554128   add     r9, 1");  // ten lines before
  EXPECT_EQ(lines[12], "0000555555554150 > add     r9, 1");
  EXPECT_EQ(lines[22], "0000555555554178   add     r9, 1");  // ten lines after
  EXPECT_EQ(lines[23], "[...]");
}

TEST_F(Fixture64, StringReferenceIsShown) {
  std::string text;
  DisassembleInstruction(memory_, kBase64 + 4, X86Mode::Bits64, text);
  EXPECT_EQ(text, "0000555555554004   lea     rdi, [rip+$85]  ; 'hello, world'");
}

}  // namespace
}  // namespace vt::crash
