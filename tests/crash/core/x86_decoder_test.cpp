/*
 * Feeds short byte sequences written in hex to the x86 decoder and compares the length, text,
 * branch fields and tracked register values with expected ones. Apart from the flag word test, the
 * bytes are placed in a buffer at a made-up base address, so relative targets and rip-relative
 * cells come out as fixed numbers. They are then decoded into fields, or into a line of text built
 * on the same decoding. Two tables drive the parameterized suites, and single tests cover limits,
 * pointer cells, register tracking and text comments. In the tracking tests one register state is
 * carried from decode to decode, so their steps depend on order.
 */
#include <gtest/gtest.h>

#include "crash/core/disasm_test_support.h"
#include "crash/core/x86_buffer_memory.h"
#include "crash/core/x86_tables.h"
#include "crash/core/x86_text.h"

namespace vt::crash {
namespace {

using test::Bytes;

constexpr uint64_t kBase32 = 0x401000;
// Lies above 4 GiB, so a target cut to 32 bits shows up as a wrong address.
constexpr uint64_t kBase64 = 0x555555554000;
constexpr auto k32 = X86Mode::Bits32;
constexpr auto k64 = X86Mode::Bits64;

// An invalid row has a text too: the fallback names the first byte alone, however many were looked
// at, so `0f 01 28` expects `db $0f` and not a byte for each part of the opcode.
struct TextCase {
  X86Mode mode;
  const char* bytes;
  int length;        // 0: invalid
  const char* text;  // after the address and its three blanks
};

// Instantiated once for each mode; the mode in the row, not the suite's name, decides how the
// bytes are decoded.
class Text : public testing::TestWithParam<TextCase> {};

TEST_P(Text, DecodesLengthAndText) {
  const TextCase& c = GetParam();
  uint64_t base = c.mode == k32 ? kBase32 : kBase64;
  BufferMemory memory(Bytes(c.bytes), base);
  TextOptions options;
  // Some rows go through a pointer cell outside the buffer: `ff 15 f8 0f 00 00` is 6 bytes long
  // and names base + 6 + 0xff8, or base + 0xffe. Without this option the unreadable cell would
  // make such a row invalid.
  options.skipPointerCells = true;
  std::string text;
  DecodedInstruction ins = DisassembleInstruction(memory, base, c.mode, text, nullptr, options);
  EXPECT_EQ(ins.valid, c.length != 0) << c.bytes;
  // An invalid row states no length, so where the decoder leaves `next` after a failure is not
  // pinned here.
  if (c.length) {
    EXPECT_EQ(ins.next - base, uint64_t(c.length)) << c.bytes;
  }
  // The address is padded to the width of the mode, 8 digits or 16. The text is compared for
  // invalid rows as well, since a listing has to show something for bytes that do not decode.
  std::string address = c.mode == k32 ? "00401000   " : "0000555555554000   ";
  EXPECT_EQ(text, address + c.text) << c.bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Decoder32, Text, testing::Values(
    // A call of the next instruction is a valid instruction.
    TextCase{k32, "e8 00 00 00 00", 5, "call    $401005"},
    // lea needs a memory operand; so do bound, les and lds.
    TextCase{k32, "8d c1", 0, "db $8d"},
    TextCase{k32, "8d 01", 2, "lea     eax, [ecx]"},
    TextCase{k32, "62 c0", 0, "db $62"},
    TextCase{k32, "c4 c0", 0, "db $c4"},
    TextCase{k32, "c5 c0", 0, "db $c5"},
    // FE takes reg 0-1; FF takes 0-6, and 3 and 5 only with memory.
    TextCase{k32, "fe c0", 2, "inc     al"},
    TextCase{k32, "fe 08", 2, "dec     byte ptr [eax]"},
    TextCase{k32, "fe d0", 0, "db $fe"},
    TextCase{k32, "fe 38", 0, "db $fe"},
    TextCase{k32, "ff d0", 2, "call    eax"},
    TextCase{k32, "ff d8", 0, "db $ff"},
    TextCase{k32, "ff 18", 2, "call    fword ptr [eax]"},
    TextCase{k32, "ff e8", 0, "db $ff"},
    TextCase{k32, "ff 28", 2, "jmp     fword ptr [eax]"},
    TextCase{k32, "ff 30", 2, "push    dword ptr [eax]"},
    TextCase{k32, "ff f8", 0, "db $ff"},
    // 0F 01: reg 5 does not exist, reg 0-3 take memory.
    TextCase{k32, "0f 01 28", 0, "db $0f"},
    TextCase{k32, "0f 01 e8", 0, "db $0f"},
    TextCase{k32, "0f 01 00", 3, "sgdt    [eax]"},
    TextCase{k32, "0f 01 f8", 0, "db $0f"},
    TextCase{k32, "0f 01 e0", 3, "smsw    eax"},
    // 0F 00 takes reg 0-5; control registers need the register form.
    TextCase{k32, "0f 00 30", 0, "db $0f"},
    TextCase{k32, "0f 20 c0", 3, "mov     eax, cr0"},
    TextCase{k32, "0f 20 00", 0, "db $0f"},
    // Segment registers above gs do not exist.
    TextCase{k32, "8c f0", 0, "db $8c"},
    TextCase{k32, "8e d8", 2, "mov     ds, ax"},
    // Three operands and suffix bytes.
    TextCase{k32, "69 c1 10 27 00 00", 6, "imul    eax, ecx, $2710"},
    TextCase{k32, "6b c1 fc", 3, "imul    eax, ecx, $fffffffc"},
    TextCase{k32, "0f a4 c8 04", 4, "shld    eax, ecx, 4"},
    TextCase{k32, "0f ac c8 1f", 4, "shrd    eax, ecx, $1f"},
    TextCase{k32, "0f ad c8", 3, "shrd    eax, ecx, cl"},
    TextCase{k32, "0f 0f c1 9e", 4, "pfadd   mm0, mm1"},
    TextCase{k32, "0f 0f c1 ff", 0, "db $0f"},
    TextCase{k32, "c8 10 00 01", 4, "enter   $10, 1"},
    // 16-bit operands and addresses.
    TextCase{k32, "66 b8 34 12", 4, "mov     ax, $1234"},
    TextCase{k32, "66 05 34 12", 4, "add     ax, $1234"},
    TextCase{k32, "67 8b 07", 3, "mov     eax, [bx]"},
    TextCase{k32, "67 8b 46 fe", 4, "mov     eax, [bp-2]"},
    TextCase{k32, "67 8b 00", 3, "mov     eax, [bx+si]"},
    TextCase{k32, "67 8b 06 34 12", 5, "mov     eax, [$1234]"},
    TextCase{k32, "67 a1 34 12", 4, "mov     eax, [$1234]"},
    TextCase{k32, "a1 78 56 34 12", 5, "mov     eax, [$12345678]"},
    TextCase{k32, "66 e8 10 00", 4, "call    $1014"},
    TextCase{k32, "66 98", 2, "cbw"},
    TextCase{k32, "98", 1, "cwde"},
    TextCase{k32, "66 60", 2, "pusha"},
    // Shifts by one and by cl.
    TextCase{k32, "d1 e0", 2, "shl     eax, 1"},
    TextCase{k32, "d0 f8", 2, "sar     al, 1"},
    TextCase{k32, "d3 e8", 2, "shr     eax, cl"},
    TextCase{k32, "d2 c0", 2, "rol     al, cl"},
    TextCase{k32, "c1 e0 04", 3, "shl     eax, 4"},
    // Displacements: small ones in decimal, negative ones with "-".
    TextCase{k32, "8b 45 f8", 3, "mov     eax, [ebp-8]"},
    TextCase{k32, "8b 85 00 ff ff ff", 6, "mov     eax, [ebp-$100]"},
    TextCase{k32, "8b 44 24 0c", 4, "mov     eax, [esp+$c]"},
    TextCase{k32, "8b 04 8d 00 20 40 00", 7, "mov     eax, [ecx*4+$402000]"},
    TextCase{k32, "8b 04 88", 3, "mov     eax, [eax+ecx*4]"},
    TextCase{k32, "c7 45 fc 05 00 00 00", 7, "mov     dword ptr [ebp-4], 5"},
    TextCase{k32, "80 7d 08 00", 4, "cmp     byte ptr [ebp+8], 0"},
    TextCase{k32, "64 a1 00 00 00 00", 6, "mov     eax, fs:[0]"},
    TextCase{k32, "64 ff 30", 3, "push    dword ptr fs:[eax]"},
    TextCase{k32, "0f b6 c1", 3, "movzx   eax, cl"},
    TextCase{k32, "0f b6 01", 3, "movzx   eax, byte ptr [ecx]"},
    TextCase{k32, "f3 a5", 2, "rep movsd"},
    TextCase{k32, "f2 ae", 2, "repne scasb"},
    TextCase{k32, "f0 0f b1 0a", 4, "lock cmpxchg [edx], ecx"},
    TextCase{k32, "0f 94 c0", 3, "setz    al"},
    TextCase{k32, "0f 4c c1", 3, "cmovl   eax, ecx"},
    TextCase{k32, "7e 02", 2, "jle     $401004"},
    // FPU forms.
    TextCase{k32, "dd 45 f8", 3, "fld     qword ptr [ebp-8]"},
    TextCase{k32, "d9 7d fe", 3, "fnstcw  word ptr [ebp-2]"},
    TextCase{k32, "db 6d f0", 3, "fld     tbyte ptr [ebp-$10]"},
    TextCase{k32, "d9 e8", 2, "fld1"},
    TextCase{k32, "d9 e2", 0, "db $d9"},
    TextCase{k32, "da e9", 2, "fucompp"},
    TextCase{k32, "da e8", 0, "db $da"},
    TextCase{k32, "de c9", 2, "fmulp   st(1), st"},
    TextCase{k32, "df e0", 2, "fnstsw  ax"},
    TextCase{k32, "df e8", 2, "fucomip st, st(0)"},
    TextCase{k32, "df c0", 0, "db $df"},
    TextCase{k32, "db e3", 2, "fninit"},
    // Prefix-chosen SSE forms.
    TextCase{k32, "f2 0f 10 45 f8", 5, "movsd   xmm0, qword ptr [ebp-8]"},
    TextCase{k32, "0f 28 c1", 3, "movaps  xmm0, xmm1"},
    TextCase{k32, "66 0f ef c0", 4, "pxor    xmm0, xmm0"},
    TextCase{k32, "0f ef c0", 3, "pxor    mm0, mm0"},
    TextCase{k32, "66 0f 73 d8 04", 5, "psrldq  xmm0, 4"},
    TextCase{k32, "f3 0f b8 c1", 4, "popcnt  eax, ecx"},
    // Of the 0F 01 group only swapgs needs 64-bit mode.
    TextCase{k32, "0f 01 d0", 3, "xgetbv"},
    TextCase{k32, "0f 01 f9", 3, "rdtscp"},
    TextCase{k32, "0f 01 c8", 3, "monitor"},
    TextCase{k32, "0f 01 d6", 3, "xtest"},
    // The register forms of 0F 12 and 0F 16 move between halves of two registers.
    TextCase{k32, "0f 12 c1", 3, "movhlps xmm0, xmm1"},
    TextCase{k32, "0f 16 c1", 3, "movlhps xmm0, xmm1"},
    // C5 and C4 start a VEX prefix only where LDS and LES could not have a register operand.
    TextCase{k32, "c5 f8 77", 3, "vzeroupper"},
    TextCase{k32, "c5 01", 2, "lds     eax, fword ptr [ecx]"},
    // Opcodes that exist in 32-bit mode only.
    TextCase{k32, "82 c0 01", 3, "add     al, 1"},
    TextCase{k32, "0f 05", 0, "db $0f"}));

// Several rows differ from 32-bit ones by a rule of the mode. A REX prefix, even an empty one,
// changes which byte register a number means: `88 f0` reads dh, `40 88 f0` reads sil. A 32-bit
// immediate is sign-extended under REX.W, so `48 c7 c0 ff ff ff ff` loads sixteen f digits.
// Relative targets count from the end of the instruction: the 6 bytes of `c7 f8` with displacement
// 0 give base + 6. In `c4 e3 75 4c c2 30` the upper half of the last byte, 3, names the fourth
// operand, ymm3.
INSTANTIATE_TEST_SUITE_P(Decoder64, Text, testing::Values(
    TextCase{k64, "e8 00 00 00 00", 5, "call    $555555554005"},
    TextCase{k64, "8d c1", 0, "db $8d"},
    TextCase{k64, "48 89 e5", 3, "mov     rbp, rsp"},
    TextCase{k64, "4c 8b 45 f8", 4, "mov     r8, [rbp-8]"},
    TextCase{k64, "41 54", 2, "push    r12"},
    TextCase{k64, "55", 1, "push    rbp"},
    TextCase{k64, "48 63 c7", 3, "movsxd  rax, edi"},
    TextCase{k64, "48 8d 3d 10 00 00 00", 7, "lea     rdi, [rip+$10]"},
    TextCase{k64, "48 8b 05 f0 ff ff ff", 7, "mov     rax, [rip-$10]"},
    TextCase{k64, "ff 15 f8 0f 00 00", 6, "call    qword ptr [rip+$ff8]"},
    TextCase{k64, "48 8b 04 c5 f8 ff ff ff", 8, "mov     rax, [rax*8-8]"},
    TextCase{k64, "42 8b 04 a1", 4, "mov     eax, [rcx+r12*4]"},
    TextCase{k64, "40 88 f0", 3, "mov     al, sil"},
    TextCase{k64, "88 f0", 2, "mov     al, dh"},
    TextCase{k64, "66 41 89 c0", 4, "mov     r8w, ax"},
    TextCase{k64, "45 31 c9", 3, "xor     r9d, r9d"},
    TextCase{k64, "48 b8 88 77 66 55 44 33 22 11", 10, "mov     rax, $1122334455667788"},
    TextCase{k64, "48 c7 c0 ff ff ff ff", 7, "mov     rax, $ffffffffffffffff"},
    TextCase{k64, "48 c1 e0 04", 4, "shl     rax, 4"},
    TextCase{k64, "48 d1 f8", 3, "sar     rax, 1"},
    TextCase{k64, "48 d3 e2", 3, "shl     rdx, cl"},
    TextCase{k64, "48 98", 2, "cdqe"},
    TextCase{k64, "48 99", 2, "cqo"},
    TextCase{k64, "f3 0f 1e fa", 4, "endbr64"},
    TextCase{k64, "0f 01 d0", 3, "xgetbv"},
    TextCase{k64, "0f 01 f8", 3, "swapgs"},
    TextCase{k64, "0f 16 ca", 3, "movlhps xmm1, xmm2"},
    TextCase{k64, "0f 05", 2, "syscall"},
    TextCase{k64, "41 ff d3", 3, "call    r11"},
    TextCase{k64, "66 48 0f 6e c0", 5, "movq    xmm0, rax"},
    TextCase{k64, "f2 48 0f 2a c1", 5, "cvtsi2sd xmm0, rcx"},
    TextCase{k64, "66 0f 1f 44 00 00", 6, "nop     word ptr [rax+rax]"},
    TextCase{k64, "f3 48 ab", 3, "rep stosq"},
    TextCase{k64, "c3", 1, "ret"},
    // The group limits and three-operand forms hold in 64-bit mode too.
    TextCase{k64, "fe d0", 0, "db $fe"},
    TextCase{k64, "48 ff c0", 3, "inc     rax"},
    TextCase{k64, "ff d8", 0, "db $ff"},
    TextCase{k64, "ff 18", 2, "call    fword ptr [rax]"},
    TextCase{k64, "ff 30", 2, "push    qword ptr [rax]"},
    TextCase{k64, "ff e0", 2, "jmp     rax"},
    TextCase{k64, "ff f8", 0, "db $ff"},
    TextCase{k64, "0f 01 28", 0, "db $0f"},
    TextCase{k64, "0f 01 e8", 0, "db $0f"},
    TextCase{k64, "48 69 c1 10 27 00 00", 7, "imul    rax, rcx, $2710"},
    TextCase{k64, "4c 0f a4 c8 04", 5, "shld    rax, r9, 4"},
    TextCase{k64, "66 b8 34 12", 4, "mov     ax, $1234"},
    TextCase{k64, "66 ff c0", 3, "inc     ax"},
    TextCase{k64, "67 8b 07", 3, "mov     eax, [edi]"},
    TextCase{k64, "d1 e0", 2, "shl     eax, 1"},
    // Opcodes that do not exist in 64-bit mode; C4, C5 and 62 start prefixes we do not decode.
    TextCase{k64, "06", 0, "db $06"},
    TextCase{k64, "27", 0, "db $27"},
    TextCase{k64, "60", 0, "db $60"},
    TextCase{k64, "9a 00 00 00 00 00 00", 0, "db $9a"},
    TextCase{k64, "ea 00 00 00 00 00 00", 0, "db $ea"},
    TextCase{k64, "d4 0a", 0, "db $d4"},
    TextCase{k64, "82 c0 01", 0, "db $82"},
    // VEX instructions with their operands, as objdump reads them (AVX and AVX2 as the C
    // library's string routines use them, BMI1 and BMI2); EVEX ones by name.
    TextCase{k64, "c5 f9 6f c1", 4, "vmovdqa xmm0, xmm1"},
    TextCase{k64, "c5 fd 74 0f", 4, "vpcmpeqb ymm1, ymm0, [rdi]"},
    TextCase{k64, "c5 7d 74 0f", 4, "vpcmpeqb ymm9, ymm0, [rdi]"},
    TextCase{k64, "c4 c1 7d 74 c0", 5, "vpcmpeqb ymm0, ymm0, ymm8"},
    TextCase{k64, "c5 f8 77", 3, "vzeroupper"},
    TextCase{k64, "c5 fc 77", 3, "vzeroall"},
    TextCase{k64, "c4 e2 7d 78 c0", 5, "vpbroadcastb ymm0, xmm0"},
    TextCase{k64, "c4 e2 7d 78 07", 5, "vpbroadcastb ymm0, byte ptr [rdi]"},
    TextCase{k64, "c4 e2 7d 58 47 04", 6, "vpbroadcastd ymm0, dword ptr [rdi+4]"},
    TextCase{k64, "c4 e2 70 f2 c2", 5, "andn    eax, ecx, edx"},
    TextCase{k64, "c4 e3 fb f0 c1 05", 6, "rorx    rax, rcx, 5"},
    TextCase{k64, "c4 e2 49 f7 c7", 5, "shlx    eax, edi, esi"},
    TextCase{k64, "c4 e2 78 f3 c9", 5, "blsr    eax, ecx"},
    TextCase{k64, "c5 fd 73 d8 04", 5, "vpsrldq ymm0, ymm0, 4"},
    TextCase{k64, "c5 fd d7 c1", 4, "vpmovmskb eax, ymm1"},
    TextCase{k64, "c5 f5 da 57 20", 5, "vpminub ymm2, ymm1, [rdi+$20]"},
    TextCase{k64, "c5 fe 6f 0f", 4, "vmovdqu ymm1, [rdi]"},
    TextCase{k64, "c5 fe 7f 0f", 4, "vmovdqu [rdi], ymm1"},
    TextCase{k64, "c5 f9 ef c0", 4, "vpxor   xmm0, xmm0, xmm0"},
    TextCase{k64, "c5 f9 6e c6", 4, "vmovd   xmm0, esi"},
    TextCase{k64, "c5 f9 d6 07", 4, "vmovq   qword ptr [rdi], xmm0"},
    TextCase{k64, "c4 e2 7d 17 c1", 5, "vptest  ymm0, ymm1"},
    TextCase{k64, "c4 e3 75 38 c2 01", 6, "vinserti128 ymm0, ymm1, xmm2, 1"},
    TextCase{k64, "c4 e3 7d 39 c1 01", 6, "vextracti128 xmm1, ymm0, 1"},
    TextCase{k64, "c4 e3 79 16 c0 01", 6, "vpextrd eax, xmm0, 1"},
    TextCase{k64, "c4 e3 75 0f c2 08", 6, "vpalignr ymm0, ymm1, ymm2, 8"},
    TextCase{k64, "c4 e3 75 4c c2 30", 6, "vpblendvb ymm0, ymm1, ymm2, ymm3"},
    TextCase{k64, "c5 fa 10 07", 4, "vmovss  xmm0, dword ptr [rdi]"},
    TextCase{k64, "c5 fa 11 07", 4, "vmovss  dword ptr [rdi], xmm0"},
    TextCase{k64, "c5 f2 58 c2", 4, "vaddss  xmm0, xmm1, xmm2"},
    TextCase{k64, "62 f1 fe 28 6f 47 01", 7, "vmovdqu"},
    TextCase{k64, "62 f1 fe 28 6f", 0, "db $62"},
    // The three-byte maps, MOVBE and the transaction instructions.
    TextCase{k64, "66 0f 38 00 c1", 5, "pshufb  xmm0, xmm1"},
    TextCase{k64, "0f 38 00 c1", 4, "pshufb  mm0, mm1"},
    TextCase{k64, "66 0f 3a 0f c1 08", 6, "palignr xmm0, xmm1, 8"},
    TextCase{k64, "66 0f 38 17 c1", 5, "ptest   xmm0, xmm1"},
    TextCase{k64, "0f 38 17 c1", 0, "db $0f"},
    TextCase{k64, "0f 38 f0 07", 4, "movbe   eax, [rdi]"},
    TextCase{k64, "c7 f8 00 00 00 00", 6, "xbegin  $555555554006"},
    TextCase{k64, "c7 f9 00 00 00 00", 0, "db $c7"}));
// clang-format on

TEST(Decoder, ReadsNoFurtherThanTheBytesThere) {
  // The opcode wants four immediate bytes and finds two. The failed read has to make the whole
  // instruction invalid, not give a value built from the part that is there.
  BufferMemory memory(Bytes("b8 00 00"), kBase32);  // mov eax, imm32 cut short
  EXPECT_FALSE(DecodeInstruction(memory, kBase32, k32).valid);
}

TEST(Decoder, RejectsMoreThanFifteenBytes) {
  // Behind the repeated 66 prefixes stands a complete `add ax, 1`, and the buffer holds all of it.
  // So only the total length, beyond the 15 bytes a processor accepts, can make it invalid.
  BufferMemory memory(Bytes("66 66 66 66 66 66 66 66 66 66 66 66 66 66 05 01 00"), kBase32);
  EXPECT_FALSE(DecodeInstruction(memory, kBase32, k32).valid);
}

TEST(Decoder, FlagWordsCarryModrmImmediateAndBranchFields) {
  using namespace x86;
  // The word packs three fields: bits 3 and 4 tell a group (1) from a plain ModRM byte (2), bits
  // 10 and 11 give the immediate as 1, 2 or 3 for 8, 16 or 32 bits, and bit 12 marks it as a
  // branch distance. E8 thus gives 0xC00 + 0x1000 = 0x1C00.
  EXPECT_EQ(FlagWord(OneByteEntry(0xE8)), (3 << 10) | (1 << 12));  // rel32
  EXPECT_EQ(FlagWord(OneByteEntry(0xEB)), (1 << 10) | (1 << 12));  // rel8
  // The entry of a group carries the group mark alone: 81 takes an immediate, yet no immediate
  // bits are expected in its word.
  EXPECT_EQ(FlagWord(OneByteEntry(0x81)), 1 << 3);                 // group
  EXPECT_EQ(FlagWord(OneByteEntry(0x69)), (2 << 3) | (3 << 10));   // ModRM, imm32
  EXPECT_EQ(FlagWord(OneByteEntry(0xC2)), 2 << 10);                // imm16
  // All bits set is no mix of the fields above, so code reading them has to look for this value
  // first.
  EXPECT_EQ(FlagWord(TwoByteEntry(0xFF)), 0xFFFF);
}

struct BranchCase {
  X86Mode mode;
  const char* bytes;
  // The last two flags are independent. `loop` (e2) is relative but not followable, a call through
  // a readable cell is followable but not relative, and a far call (9a) is neither.
  bool isCall, isJump, relative, followable;
  uint64_t target;  // offset from the base when relative to it, else absolute
  // 0 means that no operand is reported; the offset below is then ignored and the operand address
  // has to be 0.
  uint32_t operandSize;
  uint64_t operandOffset;  // operand address - base
};

// Covers branches whose target stands in the instruction itself; those that go through a memory
// cell or a register have their own tests further down.
class Branch : public testing::TestWithParam<BranchCase> {};

TEST_P(Branch, FindsTargetAndOperand) {
  const BranchCase& c = GetParam();
  uint64_t base = c.mode == k32 ? kBase32 : kBase64;
  BufferMemory memory(Bytes(c.bytes), base);
  DecodedInstruction ins = DecodeInstruction(memory, base, c.mode);
  // Stops the case here, because the fields below say nothing about bytes that did not decode.
  ASSERT_TRUE(ins.valid) << c.bytes;
  EXPECT_EQ(ins.isCall, c.isCall) << c.bytes;
  EXPECT_EQ(ins.isJump, c.isJump) << c.bytes;
  EXPECT_EQ(ins.relative, c.relative) << c.bytes;
  EXPECT_EQ(ins.followable, c.followable) << c.bytes;
  // A relative target counts from the end of the instruction: `0f 84 00 01 00 00` has 6 bytes and
  // distance 0x100, so it lands at base + 0x106, and `e8 fb ff ff ff` goes 5 + (-5) bytes, back to
  // the base. A call of the next instruction is not relative, so its expected target is plain 0
  // and not the base.
  EXPECT_EQ(ins.target, c.relative ? base + c.target : c.target) << c.bytes;
  EXPECT_EQ(ins.operandSize, c.operandSize) << c.bytes;
  // The operand address is where the distance or pointer bytes start, after the opcode: base + 1
  // for `e8`, base + 2 for the two-byte `0f 84`.
  EXPECT_EQ(ins.operandAddress, c.operandSize ? base + c.operandOffset : 0) << c.bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(All, Branch, testing::Values(
    // A call of the next instruction is no branch.
    BranchCase{k32, "e8 00 00 00 00", false, false, false, false, 0, 0, 0},
    BranchCase{k64, "e8 00 00 00 00", false, false, false, false, 0, 0, 0},
    BranchCase{k32, "eb 00", false, false, false, false, 0, 0, 0},
    BranchCase{k32, "e8 10 00 00 00", true, false, true, true, 0x15, 4, 1},
    BranchCase{k64, "e8 fb ff ff ff", true, false, true, true, 0, 4, 1},
    BranchCase{k32, "eb fe", false, true, true, true, 0, 1, 1},
    BranchCase{k32, "0f 84 00 01 00 00", false, true, true, true, 0x106, 4, 2},
    BranchCase{k32, "e2 fe", false, true, true, false, 0, 1, 1},
    BranchCase{k32, "e3 10", false, true, true, false, 0x12, 1, 1},
    BranchCase{k32, "9a 78 56 34 12 08 00", true, false, false, false, 0x12345678, 4, 1},
    BranchCase{k32, "ea 78 56 34 12 08 00", false, true, false, false, 0x12345678, 4, 1}));
// clang-format on

TEST(Decoder, CallThroughCellReadsTheTargetFromIt) {
  // call dword ptr [$401008]; the cell holds an import's address.
  BufferMemory memory(Bytes("ff 15 08 10 40 00 90 90 34 12 00 77"), kBase32);
  // The instruction fills offsets 0 to 5 and two nops fill 6 and 7, so the cell at 0x401008 is
  // offset 8 of the same buffer. Its bytes 34 12 00 77, lowest first, make 0x77001234.
  DecodedInstruction ins = DecodeInstruction(memory, kBase32, k32);
  ASSERT_TRUE(ins.valid);
  EXPECT_TRUE(ins.isCall);
  // The address in the cell is absolute, so moving the instruction would not change where the call
  // goes.
  EXPECT_FALSE(ins.relative);
  EXPECT_TRUE(ins.followable);
  EXPECT_EQ(ins.pointerCell, 0x401008u);
  EXPECT_EQ(ins.target, 0x77001234u);
  // The operand is the cell's address inside the instruction, two bytes in, and not the cell
  // itself.
  EXPECT_EQ(ins.operandAddress, kBase32 + 2);
  EXPECT_EQ(ins.operandSize, 4u);
}

TEST(Decoder, JumpThroughRipRelativeCellReadsEightBytes) {
  // jmp qword ptr [rip+2]; the cell follows two filler bytes.
  BufferMemory memory(Bytes("ff 25 02 00 00 00 90 90 88 77 66 55 44 33 22 11"), kBase64);
  // rip stands for the end of the instruction, base + 6, so a distance of 2 gives the cell at base
  // + 8. In 64-bit mode the cell is 8 bytes wide; a read of 4 would give just 0x55667788.
  DecodedInstruction ins = DecodeInstruction(memory, kBase64, k64);
  ASSERT_TRUE(ins.valid);
  EXPECT_TRUE(ins.isJump);
  EXPECT_EQ(ins.pointerCell, kBase64 + 8);
  EXPECT_EQ(ins.target, 0x1122334455667788u);
}

TEST(Decoder, UnreadableCellMakesTheInstructionInvalidUnlessCellsAreSkipped) {
  // The cell at 0x10000000 lies far outside the six bytes of the buffer, so reading it fails
  // although the instruction itself is complete.
  BufferMemory memory(Bytes("ff 15 00 00 00 10"), kBase32);
  EXPECT_FALSE(DecodeInstruction(memory, kBase32, k32).valid);
  DecodeOptions skip;
  skip.skipPointerCells = true;
  DecodedInstruction ins = DecodeInstruction(memory, kBase32, k32, skip);
  EXPECT_TRUE(ins.valid);
  EXPECT_EQ(ins.pointerCell, 0x10000000u);
  // With the cell skipped its address is still known but the target stays 0, so a caller that sets
  // this option has to take 0 as unknown and not as an address.
  EXPECT_EQ(ins.target, 0u);
}

TEST(RegisterTracker, FollowsConstantsIntoRegisterCallsAndForgetsWrites) {
  // mov eax, $402000; mov ecx, eax; call ecx; mov ebx, $11223344; add ebx, 1; popad
  BufferMemory memory(Bytes("b8 00 20 40 00 8b c8 ff d1 c7 c3 44 33 22 11 83 c3 01 61"), kBase32);
  // Indexed by the machine's register numbers: 0 is eax, 1 ecx, 2 edx, 3 ebx and 6 esi. A value of
  // 0 means nothing is known, so a register that really holds 0 looks the same as a forgotten one.
  RegisterState state;
  DecodeOptions options;
  // The options hold a pointer, so the state has to outlive them, and every decode through them
  // reads and updates it.
  options.registers = &state;
  uint64_t at = kBase32;
  // Decodes the instruction at `at` and moves on to the next. The checks between the calls below
  // rely on exactly this order, because the state holds what the instructions so far have left.
  auto step = [&] {
    DecodedInstruction ins = DecodeInstruction(memory, at, k32, options);
    EXPECT_TRUE(ins.valid);
    at = ins.next;
    return ins;
  };
  step();
  EXPECT_EQ(state.value[0], 0x402000u);
  step();
  EXPECT_EQ(state.value[1], 0x402000u);
  // `call ecx` names no address of its own. The target comes from the value the two moves left in
  // ecx, and it has to be taken before the call clears that register.
  DecodedInstruction call = step();
  EXPECT_TRUE(call.isCall);
  EXPECT_EQ(call.target, 0x402000u);
  EXPECT_EQ(state.value[0], 0u);  // the callee may change eax, ecx and edx
  EXPECT_EQ(state.value[1], 0u);
  step();
  EXPECT_EQ(state.value[3], 0x11223344u);
  step();
  // The sum 0x11223345 is not worked out: a write that is not a plain load or copy makes the
  // register unknown, since an old value kept here would give a wrong call target later.
  EXPECT_EQ(state.value[3], 0u);
  // Set by hand, as no instruction above gives esi a value. Without it the state would already be
  // empty and the last check could not show that `popad` clears registers.
  state.value[6] = 5;
  step();
  EXPECT_EQ(state, RegisterState{});
}

TEST(RegisterTracker, SixtyFourBitConstantsAndImplicitWrites) {
  // movabs rax, $1122334455667788; mov r9, rax; cpuid
  BufferMemory memory(Bytes("48 b8 88 77 66 55 44 33 22 11 49 89 c1 0f a2"), kBase64);
  RegisterState state;
  DecodeOptions options;
  options.registers = &state;
  uint64_t at = kBase64;
  // The first decode loads rax with the full 64-bit constant and the second copies it to r9, which
  // takes number 9. A tracker that dropped the upper half or the REX bit would fail the next
  // check.
  for (int i = 0; i < 2; ++i) at = DecodeInstruction(memory, at, k64, options).next;
  EXPECT_EQ(state.value[9], 0x1122334455667788u);
  DecodeInstruction(memory, at, k64, options);
  // `cpuid` names no operand but overwrites eax, ebx, ecx and edx, so rax has to be forgotten
  // while r9, which it does not touch, keeps its value.
  EXPECT_EQ(state.value[0], 0u);
  EXPECT_EQ(state.value[9], 0x1122334455667788u);
}

TEST(Text, BranchCommentNamesTheTargetAndLabelsReplaceAddresses) {
  BufferMemory memory(Bytes("e8 10 00 00 00"), kBase32);
  TextOptions options;
  // The callback is asked by address and answers with an empty string where it has no name. The
  // call ends at 0x401005, and 0x10 more gives 0x401015, the one address with a name here.
  options.symbol = [](uint64_t a) { return a == 0x401015 ? std::string("ExitProcess") : ""; };
  std::string text;
  DisassembleInstruction(memory, kBase32, k32, text, nullptr, options);
  EXPECT_EQ(text, "00401000   call    $401015  ; ExitProcess");
  // The symbol callback stays set, so this also shows which of the two wins. `std::to_string`
  // writes decimal, hence 4198421 for 0x401015.
  options.label = [](uint64_t a) { return "loc_" + std::to_string(a); };
  // The same string is passed again: the new line has to replace the old text, not follow it.
  DisassembleInstruction(memory, kBase32, k32, text, nullptr, options);
  EXPECT_EQ(text, "00401000   call    loc_4198421");  // the label stands for the name
}

TEST(Text, ImmediateThatPointsAtAStringGetsItAsComment) {
  // push $401008 with "Hi there" at $401008; push $401005 points at a single character.
  BufferMemory memory(Bytes("68 08 10 40 00 41 00 90 48 69 20 74 68 65 72 65 00"), kBase32);
  std::string text;
  // No callback is given, so the comment comes from the memory itself: the immediate is taken as
  // an address, and the bytes from offset 8 up to the zero are read as text. The bytes in between
  // only put the string at that address.
  DisassembleInstruction(memory, kBase32, k32, text);
  EXPECT_EQ(text, "00401000   push    $401008  ; 'Hi there'");
  BufferMemory single(Bytes("68 05 10 40 00 41 00"), kBase32);
  DisassembleInstruction(single, kBase32, k32, text);
  // The letter at offset 5 is followed at once by the zero. One character is too little to tell
  // text from chance, so no comment is added.
  EXPECT_EQ(text, "00401000   push    $401005");
}

TEST(Text, LongMnemonicGetsOneBlank) {
  // Mnemonics are padded to a column of 8, as in `call` with four blanks. `prefetchnta` has 11
  // letters and overruns it, and without a blank of its own the operand would run into the name.
  BufferMemory memory(Bytes("0f 18 00"), kBase32);
  std::string text;
  DisassembleInstruction(memory, kBase32, k32, text);
  EXPECT_EQ(text, "00401000   prefetchnta byte ptr [eax]");
}

}  // namespace
}  // namespace vt::crash
