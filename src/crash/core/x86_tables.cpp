/*
 * Maps opcode bytes to instruction names, operand kinds and attributes through constant tables,
 * and answers questions about the operands of an entry. A lookup starts with OneByteEntry or,
 * after an 0F byte, with TwoByteEntry. The result is a finished entry or a link to another table:
 * a group row picked by the ModRM reg field, or a prefix row picked by the mandatory prefix. Some
 * register forms in the groups link once more, to a row of names picked by rm. Links are plain row
 * numbers, so the order of the rows is part of the data.
 */
#include "crash/core/x86_tables.h"

#include <array>

namespace vt::crash::x86 {
namespace {

// clang-format off
constexpr Entry E(const char* name, Operand a = kNone, Operand b = kNone, Operand c = kNone,
                  uint16_t attr = 0, uint8_t index = 0) {
  // Operands left out become kNone, so HasModrm and FlagWord can loop over the whole operand array
  // without a count.
  return Entry{name, {a, b, c}, attr, index};
}
constexpr Entry A(const char* name, uint16_t attr, Operand a = kNone, Operand b = kNone,
                  Operand c = kNone) {
  // Same result as E with the attributes moved forward: syscall can give kOnly64 without spelling
  // out three kNone operands.
  return Entry{name, {a, b, c}, attr, 0};
}
// The null name marks an encoding with no instruction, and FlagWord tests for it. Links built by
// G, P and F have an empty but non-null name, so a link is not mistaken for a hole.
constexpr Entry X{nullptr, {kNone, kNone, kNone}, 0, 0};
// Links an opcode to a row of kGroups. Attributes of the opcode itself go beside kGroup: G(2,
// kInvalid64) marks all of opcode 82, although its row has the same contents as row 0. The cast is
// needed because the | yields an int, which braces refuse to narrow.
constexpr Entry G(uint8_t row, uint16_t attr = 0) { return Entry{"", {}, uint16_t(kGroup | attr), row}; }
constexpr Entry P(uint8_t row, uint16_t attr = 0) {
  // The real operands stand in the four entries of the kPrefixRows row, not here, which is why
  // HasModrm looks at the attribute.
  return Entry{"", {}, uint16_t(kPrefixTable | attr), row};
}
constexpr Entry F(uint8_t row, Operand a = kNone, uint16_t attr = 0) {
  // Leads from the register form of a group to a row of kFpuRows. Those rows hold names only, so
  // an operand has to be given here: F(8, kAX) supplies ax for fnstsw.
  return Entry{"", {a, kNone, kNone}, uint16_t(kFpuRm | attr), row};
}

// Group rows whose operands are the same for every reg value.
constexpr GroupRow Uniform(std::array<const char*, 8> names, Operand a, Operand b = kNone,
                           uint16_t attr = 0) {
  GroupRow row{};
  for (int i = 0; i < 8; ++i) {
    // A null name gives X, so a reg value with no instruction carries no operands or attributes
    // either. In the row for 0F BA, reg 0 to 3 are such holes and reg 4 is bt.
    row.memory[i] = names[i] ? E(names[i], a, b, kNone, attr) : X;
    // Memory and register forms share the entry. Instructions that differ between the two need Row
    // or Fpu.
    row.registerForm[i] = row.memory[i];
  }
  return row;
}

// The position is the reg value of opcodes 80 to 83 and also the number of the eight-opcode block
// in kOneByte: sub is 5, so it is 80 /5 and its block starts at 5 * 8 = 0x28.
constexpr std::array<const char*, 8> kArith = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
constexpr std::array<const char*, 8> kShift = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sal", "sar"};

constexpr GroupRow Fpu(Operand size, std::array<const char*, 8> memNames,
                       std::array<Entry, 8> reg) {
  GroupRow row{};
  for (int i = 0; i < 8; ++i) {
    row.memory[i] = memNames[i] ? E(memNames[i], size) : X;
    // Register forms are given in full because their names and operand order can differ from the
    // memory forms, and some are links made by F.
    row.registerForm[i] = reg[i];
  }
  return row;
}

constexpr GroupRow Row(std::array<Entry, 8> memory, std::array<Entry, 8> reg) {
  GroupRow row{};
  for (int i = 0; i < 8; ++i) {
    // The lists are separate because one reg value can mean unrelated instructions: 0F AE /5 is
    // xrstor with memory and lfence with a register.
    row.memory[i] = memory[i];
    row.registerForm[i] = reg[i];
  }
  return row;
}

constexpr std::array<Entry, 8> Same(std::array<Entry, 8> e) { return e; }

constexpr GroupRow Grp3(Operand rm, Operand imm) {
  // Only test has an immediate, so the length of an F6 or F7 instruction depends on reg. With a
  // 32-bit operand, F7 C0 has reg 0 and four immediate bytes, while F7 D0 has reg 2, which is not,
  // and ends there. An immediate on the wrong entry would shift the decoding of what follows.
  std::array<Entry, 8> e = {E("test", rm, imm), E("test", rm, imm), E("not", rm), E("neg", rm),
                            E("mul", rm),       E("imul", rm),      E("div", rm), E("idiv", rm)};
  return Row(e, e);
}

// Register forms of D8, where ST(0) is the destination; fcom and fcomp write neither operand. DC
// and DE list their own forms, with ST(i) as the destination and the sub and div pairs in reversed
// order: D8 E1 is fsub st0, st1, while DC E1, with the same reg 4, is fsubr st1, st0.
constexpr std::array<Entry, 8> ArithST0 = {
    E("fadd", kST0, kSTi), E("fmul", kST0, kSTi), E("fcom", kSTi),       E("fcomp", kSTi),
    E("fsub", kST0, kSTi), E("fsubr", kST0, kSTi), E("fdiv", kST0, kSTi), E("fdivr", kST0, kSTi)};

// Group rows, in the order of the indexes used by the maps below.
constexpr GroupRow kGroups[] = {
    Uniform(kArith, kEb, kIb),                                       // 0: 80
    Uniform(kArith, kEv, kIz),                                       // 1: 81
    Uniform(kArith, kEb, kIb),                                       // 2: 82
    Uniform(kArith, kEv, kIbs),                                      // 3: 83
    Uniform(kShift, kEb, kIb),                                       // 4: C0
    Uniform(kShift, kEv, kIb),                                       // 5: C1
    Uniform(kShift, kEb, kOne),                                      // 6: D0
    Uniform(kShift, kEv, kOne),                                      // 7: D1
    Uniform(kShift, kEb, kCL),                                       // 8: D2
    Uniform(kShift, kEv, kCL),                                       // 9: D3
    Grp3(kEb, kIb),                                                  // 10: F6
    Grp3(kEv, kIz),                                                  // 11: F7
    Uniform({"inc", "dec", 0, 0, 0, 0, 0, 0}, kEb),                  // 12: FE
    Row({E("inc", kEv), E("dec", kEv), A("call", kDefault64, kEv), E("call", kMp),  // 13: FF
         A("jmp", kDefault64, kEv), E("jmp", kMp), A("push", kDefault64, kEv), X},
        {E("inc", kEv), E("dec", kEv), A("call", kDefault64, kEv), X,
         A("jmp", kDefault64, kEv), X, A("push", kDefault64, kEv), X}),
    Uniform({"pop", 0, 0, 0, 0, 0, 0, 0}, kEv, kNone, kDefault64),  // 14: 8F
    Row({E("mov", kEb, kIb), X, X, X, X, X, X, X},  // 15: C6 (C6 F8: xabort)
        {E("mov", kEb, kIb), X, X, X, X, X, X, E("xabort", kIb)}),
    Row({E("mov", kEv, kIz), X, X, X, X, X, X, X},  // 16: C7 (C7 F8: xbegin)
        {E("mov", kEv, kIz), X, X, X, X, X, X, E("xbegin", kJz)}),
    Fpu(kMd, {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"},  // 17: D8
        ArithST0),
    Row({E("fld", kMd), X, E("fst", kMd), E("fstp", kMd), E("fldenv", kM), E("fldcw", kMw),  // 18: D9
         E("fnstenv", kM), E("fnstcw", kMw)},
        {E("fld", kSTi), E("fxch", kSTi), F(0), X, F(1), F(2), F(3), F(4)}),
    Fpu(kMd, {"fiadd", "fimul", "ficom", "ficomp", "fisub", "fisubr", "fidiv", "fidivr"},  // 19
        {E("fcmovb", kST0, kSTi), E("fcmove", kST0, kSTi), E("fcmovbe", kST0, kSTi),
         E("fcmovu", kST0, kSTi), X, F(5), X, X}),
    Row({E("fild", kMd), E("fisttp", kMd), E("fist", kMd), E("fistp", kMd), X, E("fld", kMt), X,
         E("fstp", kMt)},  // 20: DB
        {E("fcmovnb", kST0, kSTi), E("fcmovne", kST0, kSTi), E("fcmovnbe", kST0, kSTi),
         E("fcmovnu", kST0, kSTi), F(6), E("fucomi", kST0, kSTi), E("fcomi", kST0, kSTi), X}),
    Fpu(kMq, {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"},  // 21: DC
        {E("fadd", kSTi, kST0), E("fmul", kSTi, kST0), X, X, E("fsubr", kSTi, kST0),
         E("fsub", kSTi, kST0), E("fdivr", kSTi, kST0), E("fdiv", kSTi, kST0)}),
    Row({E("fld", kMq), E("fisttp", kMq), E("fst", kMq), E("fstp", kMq), E("frstor", kM), X,
         E("fnsave", kM), E("fnstsw", kMw)},  // 22: DD
        {E("ffree", kSTi), X, E("fst", kSTi), E("fstp", kSTi), E("fucom", kSTi),
         E("fucomp", kSTi), X, X}),
    Fpu(kMw, {"fiadd", "fimul", "ficom", "ficomp", "fisub", "fisubr", "fidiv", "fidivr"},  // 23
        {E("faddp", kSTi, kST0), E("fmulp", kSTi, kST0), X, F(7), E("fsubrp", kSTi, kST0),
         E("fsubp", kSTi, kST0), E("fdivrp", kSTi, kST0), E("fdivp", kSTi, kST0)}),
    Row({E("fild", kMw), E("fisttp", kMw), E("fist", kMw), E("fistp", kMw), E("fbld", kMt),
         E("fild", kMq), E("fbstp", kMt), E("fistp", kMq)},  // 24: DF
        {X, X, X, X, F(8, kAX), E("fucomip", kST0, kSTi), E("fcomip", kST0, kSTi), X}),
    Row({E("sldt", kEw), E("str", kEw), E("lldt", kEw), E("ltr", kEw), E("verr", kEw),  // 25: 0F 00
         E("verw", kEw), X, X},
        {E("sldt", kEv), E("str", kEv), E("lldt", kEw), E("ltr", kEw), E("verr", kEw),
         E("verw", kEw), X, X}),
    Row({E("sgdt", kM), E("sidt", kM), E("lgdt", kM), E("lidt", kM), E("smsw", kEw), X,  // 26
         E("lmsw", kEw), E("invlpg", kMb)},
        {X, F(9), F(10), X, E("smsw", kEv), X, E("lmsw", kEw), F(11)}),
    Uniform({0, 0, 0, 0, "bt", "bts", "btr", "btc"}, kEv, kIb),  // 27: 0F BA
    Row({X, A("cmpxchg8b/cmpxchg16b", kRexWName, kMq), X, X, X, X, X, X},  // 28: 0F C7
        {X, X, X, X, X, X, E("rdrand", kEv), E("rdseed", kEv)}),
    Row({X, X, X, X, X, X, X, X},  // 29: 0F 71
        {X, X, A("psrlw", kMmxXmm, kNq, kIb), X, A("psraw", kMmxXmm, kNq, kIb), X,
         A("psllw", kMmxXmm, kNq, kIb), X}),
    Row({X, X, X, X, X, X, X, X},  // 30: 0F 72
        {X, X, A("psrld", kMmxXmm, kNq, kIb), X, A("psrad", kMmxXmm, kNq, kIb), X,
         A("pslld", kMmxXmm, kNq, kIb), X}),
    Row({X, X, X, X, X, X, X, X},  // 31: 0F 73
        {X, X, A("psrlq", kMmxXmm, kNq, kIb), A("psrldq", kMmxXmm, kNq, kIb), X, X,
         A("psllq", kMmxXmm, kNq, kIb), A("pslldq", kMmxXmm, kNq, kIb)}),
    Row({E("fxsave", kM), E("fxrstor", kM), E("ldmxcsr", kMd), E("stmxcsr", kMd),  // 32: 0F AE
         E("xsave", kM), E("xrstor", kM), E("xsaveopt", kM), E("clflush", kMb)},
        {X, X, X, X, X, E("lfence"), E("mfence"), E("sfence")}),
    Row({E("prefetchnta", kMb), E("prefetcht0", kMb), E("prefetcht1", kMb),  // 33: 0F 18
         E("prefetcht2", kMb), E("nop", kEv), E("nop", kEv), E("nop", kEv), E("nop", kEv)},
        Same({E("nop", kEv), E("nop", kEv), E("nop", kEv), E("nop", kEv), E("nop", kEv),
              E("nop", kEv), E("nop", kEv), E("nop", kEv)})),
    Uniform({"prefetch", "prefetchw", "prefetch", "prefetch", "prefetch", "prefetch",  // 34
             "prefetch", "prefetch"},
            kMb),
};

// The link made by F gives the row and rm gives the column. D9 E8 has mod 3, reg 5 and rm 0: row
// 18 of kGroups holds F(2) there, and column 0 of row 2 is fld1. The last three rows use the same
// scheme for system instructions: 0F 01 F9 has reg 7 and rm 1, so F(11) leads to rdtscp. A 0 is a
// null name, an encoding with no instruction. Inserting a row in the middle would break the
// numbers given to F.
constexpr FpuRow kFpuRows[] = {
    {{"fnop", 0, 0, 0, 0, 0, 0, 0}},                                                    // D9 /2
    {{"fchs", "fabs", 0, 0, "ftst", "fxam", 0, 0}},                                     // D9 /4
    {{"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", 0}},             // D9 /5
    {{"f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp"}},  // D9 /6
    {{"fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"}},    // D9 /7
    {{0, "fucompp", 0, 0, 0, 0, 0, 0}},                                                 // DA /5
    {{0, 0, "fnclex", "fninit", 0, 0, 0, 0}},                                           // DB /4
    {{0, "fcompp", 0, 0, 0, 0, 0, 0}},                                                  // DE /3
    {{"fnstsw", 0, 0, 0, 0, 0, 0, 0}},                                                  // DF /4
    {{"monitor", "mwait", "clac", "stac", 0, 0, 0, 0}},                                 // 0F 01 /1
    {{"xgetbv", "xsetbv", 0, 0, 0, "xend", "xtest", 0}},                                // 0F 01 /2
    {{"swapgs", "rdtscp", 0, 0, 0, 0, 0, 0}},                                           // 0F 01 /7
};

// Tables selected by a mandatory prefix: none, 66, F2, F3.
constexpr Entry kPrefixRows[][4] = {
    {E("movups", kVx, kWx), E("movupd", kVx, kWx), E("movsd", kVx, kWq), E("movss", kVx, kWd)},
    {E("movups", kWx, kVx), E("movupd", kWx, kVx), E("movsd", kWq, kVx), E("movss", kWd, kVx)},
    {E("movlps", kVx, kWq), E("movlpd", kVx, kMq), E("movddup", kVx, kWq), E("movsldup", kVx, kWx)},
    {E("movlps", kMq, kVx), E("movlpd", kMq, kVx), X, X},
    {E("unpcklps", kVx, kWx), E("unpcklpd", kVx, kWx), X, X},
    {E("unpckhps", kVx, kWx), E("unpckhpd", kVx, kWx), X, X},
    {E("movhps", kVx, kWq), E("movhpd", kVx, kMq), X, E("movshdup", kVx, kWx)},
    {E("movhps", kMq, kVx), E("movhpd", kMq, kVx), X, X},
    {E("movaps", kVx, kWx), E("movapd", kVx, kWx), X, X},  // 8
    {E("movaps", kWx, kVx), E("movapd", kWx, kVx), X, X},
    {E("cvtpi2ps", kVx, kQq), E("cvtpi2pd", kVx, kQq), E("cvtsi2sd", kVx, kEy),
     E("cvtsi2ss", kVx, kEy)},
    {E("movntps", kMo, kVx), E("movntpd", kMo, kVx), X, X},
    {E("cvttps2pi", kPq, kWq), E("cvttpd2pi", kPq, kWx), E("cvttsd2si", kGy, kWq),
     E("cvttss2si", kGy, kWd)},
    {E("cvtps2pi", kPq, kWq), E("cvtpd2pi", kPq, kWx), E("cvtsd2si", kGy, kWq),
     E("cvtss2si", kGy, kWd)},
    {E("ucomiss", kVx, kWd), E("ucomisd", kVx, kWq), X, X},
    {E("comiss", kVx, kWd), E("comisd", kVx, kWq), X, X},
    {E("movmskps", kGd, kUx), E("movmskpd", kGd, kUx), X, X},  // 16
    {E("sqrtps", kVx, kWx), E("sqrtpd", kVx, kWx), E("sqrtsd", kVx, kWq), E("sqrtss", kVx, kWd)},
    {E("rsqrtps", kVx, kWx), X, X, E("rsqrtss", kVx, kWd)},
    {E("rcpps", kVx, kWx), X, X, E("rcpss", kVx, kWd)},
    {E("andps", kVx, kWx), E("andpd", kVx, kWx), X, X},  // 20
    {E("andnps", kVx, kWx), E("andnpd", kVx, kWx), X, X},
    {E("orps", kVx, kWx), E("orpd", kVx, kWx), X, X},
    {E("xorps", kVx, kWx), E("xorpd", kVx, kWx), X, X},
    {E("addps", kVx, kWx), E("addpd", kVx, kWx), E("addsd", kVx, kWq), E("addss", kVx, kWd)},
    {E("mulps", kVx, kWx), E("mulpd", kVx, kWx), E("mulsd", kVx, kWq), E("mulss", kVx, kWd)},
    {E("cvtps2pd", kVx, kWq), E("cvtpd2ps", kVx, kWx), E("cvtsd2ss", kVx, kWq),
     E("cvtss2sd", kVx, kWd)},
    {E("cvtdq2ps", kVx, kWx), E("cvtps2dq", kVx, kWx), X, E("cvttps2dq", kVx, kWx)},
    {E("subps", kVx, kWx), E("subpd", kVx, kWx), E("subsd", kVx, kWq), E("subss", kVx, kWd)},
    {E("minps", kVx, kWx), E("minpd", kVx, kWx), E("minsd", kVx, kWq), E("minss", kVx, kWd)},
    {E("divps", kVx, kWx), E("divpd", kVx, kWx), E("divsd", kVx, kWq), E("divss", kVx, kWd)},
    {E("maxps", kVx, kWx), E("maxpd", kVx, kWx), E("maxsd", kVx, kWq), E("maxss", kVx, kWd)},
    {X, E("punpcklqdq", kVx, kWx), X, X},  // 32
    {X, E("punpckhqdq", kVx, kWx), X, X},
    {A("movd/movq", kRexWName, kPq, kEy), A("movd/movq", kRexWName, kVx, kEy), X, X},
    {E("movq", kPq, kQq), E("movdqa", kVx, kWx), X, E("movdqu", kVx, kWx)},
    {E("pshufw", kPq, kQq, kIb), E("pshufd", kVx, kWx, kIb), E("pshuflw", kVx, kWx, kIb),
     E("pshufhw", kVx, kWx, kIb)},
    {X, E("haddpd", kVx, kWx), E("haddps", kVx, kWx), X},
    {X, E("hsubpd", kVx, kWx), E("hsubps", kVx, kWx), X},
    {A("movd/movq", kRexWName, kEy, kPq), A("movd/movq", kRexWName, kEy, kVx), X,
     E("movq", kVx, kWq)},
    {E("movq", kQq, kPq), E("movdqa", kWx, kVx), X, E("movdqu", kWx, kVx)},  // 40
    {E("cmpps", kVx, kWx, kIb), E("cmppd", kVx, kWx, kIb), E("cmpsd", kVx, kWq, kIb),
     E("cmpss", kVx, kWd, kIb)},
    {E("shufps", kVx, kWx, kIb), E("shufpd", kVx, kWx, kIb), X, X},
    {X, E("addsubpd", kVx, kWx), E("addsubps", kVx, kWx), X},
    {X, E("movq", kWq, kVx), E("movdq2q", kPq, kUx), E("movq2dq", kVx, kNq)},
    {X, E("cvttpd2dq", kVx, kWx), E("cvtpd2dq", kVx, kWx), E("cvtdq2pd", kVx, kWq)},
    {E("movntq", kMq, kPq), E("movntdq", kMo, kVx), X, X},
    {X, X, E("lddqu", kVx, kMo), X},
    {E("maskmovq", kPq, kNq), E("maskmovdqu", kVx, kUx), X, X},  // 48
    {X, X, X, E("popcnt", kGv, kEv)},
    {E("bsf", kGv, kEv), X, X, E("tzcnt", kGv, kEv)},
    {E("bsr", kGv, kEv), X, X, E("lzcnt", kGv, kEv)},
};

// Rows 49-51 are chosen by F3 alone: 66 keeps its meaning of operand size there.
constexpr uint16_t kF3Only = kRepAllowed;

// Fills the first six opcodes of an eight-opcode block. Opcode 2B is offset 3 in the block at 28,
// which gives sub kGv, kEv. The other two opcodes are written out after each use in kOneByte;
// leaving one out would shift the map.
#define ARITH(n) E(n, kEb, kGb), E(n, kEv, kGv), E(n, kGb, kEb), E(n, kGv, kEv), E(n, kAL, kIb), \
                 E(n, kRAX, kIz)
#define SSE(row) P(row)
// One entry serves both register sets: these instructions work on MMX registers and, with a 66
// prefix, on XMM registers. The operand kinds name the MMX form and kMmxXmm marks the entry as
// having both, so it needs no prefix row.
#define MX(n) A(n, kMmxXmm, kPq, kQq)
// The name keeps its %cc, so the opcodes of a block share one spelling, which is also the one the
// tracker compares with.
#define CC(n, a, b) A(n, kCc, a, b)

// The position in the list is the opcode, so adding or removing an entry changes the meaning of
// those after it, and a list that is too short still compiles. Prefix bytes such as 26, 66 and F0
// are X, as is 0F, since none of them is an instruction alone. kInvalid64 stands on opcodes that
// 64-bit mode dropped or reused, such as 40 to 4F, which are REX prefixes there. B8 to BF take kIv
// instead of kIz because with REX.W they hold an eight-byte immediate.
constexpr Entry kOneByte[256] = {
    ARITH("add"), A("push", kInvalid64, kES), A("pop", kInvalid64, kES),  // 00
    ARITH("or"), A("push", kInvalid64, kCS), X,
    ARITH("adc"), A("push", kInvalid64, kSS), A("pop", kInvalid64, kSS),  // 10
    ARITH("sbb"), A("push", kInvalid64, kDS), A("pop", kInvalid64, kDS),
    ARITH("and"), X, A("daa", kInvalid64),  // 20
    ARITH("sub"), X, A("das", kInvalid64),
    ARITH("xor"), X, A("aaa", kInvalid64),  // 30
    ARITH("cmp"), X, A("aas", kInvalid64),
    A("inc", kInvalid64, kZv), A("inc", kInvalid64, kZv), A("inc", kInvalid64, kZv),  // 40
    A("inc", kInvalid64, kZv), A("inc", kInvalid64, kZv), A("inc", kInvalid64, kZv),
    A("inc", kInvalid64, kZv), A("inc", kInvalid64, kZv),
    A("dec", kInvalid64, kZv), A("dec", kInvalid64, kZv), A("dec", kInvalid64, kZv),
    A("dec", kInvalid64, kZv), A("dec", kInvalid64, kZv), A("dec", kInvalid64, kZv),
    A("dec", kInvalid64, kZv), A("dec", kInvalid64, kZv),
    A("push", kDefault64, kZv), A("push", kDefault64, kZv), A("push", kDefault64, kZv),  // 50
    A("push", kDefault64, kZv), A("push", kDefault64, kZv), A("push", kDefault64, kZv),
    A("push", kDefault64, kZv), A("push", kDefault64, kZv),
    A("pop", kDefault64, kZv), A("pop", kDefault64, kZv), A("pop", kDefault64, kZv),
    A("pop", kDefault64, kZv), A("pop", kDefault64, kZv), A("pop", kDefault64, kZv),
    A("pop", kDefault64, kZv), A("pop", kDefault64, kZv),
    A("pushad/pusha", kInvalid64 | kSizeNames), A("popad/popa", kInvalid64 | kSizeNames),  // 60
    A("bound", kInvalid64, kGv, kMa), E("arpl", kEw, kGw), X, X, X, X,
    A("push", kDefault64, kIz), E("imul", kGv, kEv, kIz), A("push", kDefault64, kIbs),
    E("imul", kGv, kEv, kIbs), A("insb", kRepAllowed), A("insd/insw", kRepAllowed | kSizeNames),
    A("outsb", kRepAllowed), A("outsd/outsw", kRepAllowed | kSizeNames),
    CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone),  // 70
    CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone),
    CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone),
    CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone),
    CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone), CC("j%cc", kJb, kNone),
    CC("j%cc", kJb, kNone),
    G(0), G(1), G(2, kInvalid64), G(3), E("test", kEb, kGb), E("test", kEv, kGv),  // 80
    E("xchg", kEb, kGb), E("xchg", kEv, kGv), E("mov", kEb, kGb), E("mov", kEv, kGv),
    E("mov", kGb, kEb), E("mov", kGv, kEv), E("mov", kEv, kSw), E("lea", kGv, kM),
    E("mov", kSw, kEw), G(14),
    E("nop"), E("xchg", kZv, kRAX), E("xchg", kZv, kRAX), E("xchg", kZv, kRAX),  // 90
    E("xchg", kZv, kRAX), E("xchg", kZv, kRAX), E("xchg", kZv, kRAX), E("xchg", kZv, kRAX),
    A("cwde/cbw/cdqe", kSizeNames), A("cdq/cwd/cqo", kSizeNames), A("call", kInvalid64, kAp),
    E("wait"), A("pushfd/pushf/pushfq", kSizeNames | kDefault64),
    A("popfd/popf/popfq", kSizeNames | kDefault64), E("sahf"), E("lahf"),
    E("mov", kAL, kOb), E("mov", kRAX, kOv), E("mov", kOb, kAL), E("mov", kOv, kRAX),  // A0
    A("movsb", kRepAllowed), A("movsd/movsw/movsq", kRepAllowed | kSizeNames),
    A("cmpsb", kRepAllowed), A("cmpsd/cmpsw/cmpsq", kRepAllowed | kSizeNames),
    E("test", kAL, kIb), E("test", kRAX, kIz), A("stosb", kRepAllowed),
    A("stosd/stosw/stosq", kRepAllowed | kSizeNames), A("lodsb", kRepAllowed),
    A("lodsd/lodsw/lodsq", kRepAllowed | kSizeNames), A("scasb", kRepAllowed),
    A("scasd/scasw/scasq", kRepAllowed | kSizeNames),
    E("mov", kZb, kIb), E("mov", kZb, kIb), E("mov", kZb, kIb), E("mov", kZb, kIb),  // B0
    E("mov", kZb, kIb), E("mov", kZb, kIb), E("mov", kZb, kIb), E("mov", kZb, kIb),
    E("mov", kZv, kIv), E("mov", kZv, kIv), E("mov", kZv, kIv), E("mov", kZv, kIv),
    E("mov", kZv, kIv), E("mov", kZv, kIv), E("mov", kZv, kIv), E("mov", kZv, kIv),
    G(4), G(5), A("ret", kDefault64 | kRepAllowed, kIw), A("ret", kDefault64 | kRepAllowed),  // C0
    A("les", kInvalid64, kGv, kMp), A("lds", kInvalid64, kGv, kMp), G(15), G(16),
    E("enter", kIw, kIb), A("leave", kDefault64), E("retf", kIw), E("retf"), E("int3"),
    E("int", kIb), A("into", kInvalid64), A("iretd/iret/iretq", kSizeNames),
    G(6), G(7), G(8), G(9), A("aam", kInvalid64, kIb), A("aad", kInvalid64, kIb), X,  // D0
    E("xlat"), G(17), G(18), G(19), G(20), G(21), G(22), G(23), G(24),
    A("loopne", kDefault64, kJb), A("loope", kDefault64, kJb), A("loop", kDefault64, kJb),  // E0
    A("jecxz/jcxz/jrcxz", kDefault64 | kSizeNames, kJb), E("in", kAL, kIb),
    E("in", kRAX, kIb), E("out", kIb, kAL), E("out", kIb, kRAX),
    A("call", kDefault64, kJz), A("jmp", kDefault64, kJz), A("jmp", kInvalid64, kAp),
    A("jmp", kDefault64, kJb), E("in", kAL, kDX), E("in", kRAX, kDX), E("out", kDX, kAL),
    E("out", kDX, kRAX),
    X, E("int1"), X, X, E("hlt"), E("cmc"), G(10), G(11),  // F0
    E("clc"), E("stc"), E("cli"), E("sti"), E("cld"), E("std"), G(12), G(13),
};

// Indexed by the byte after 0F, with the same rule of position as kOneByte. The third entry of the
// A0 block is cpuid, which the tracker sees as opcode 0x0FA2. Opcodes with a mandatory prefix are
// links: F2 0F 58 goes to row 24 of kPrefixRows, whose third column is addsd. 38 and 3A hold X, so
// three-byte opcodes are not found here.
constexpr Entry kTwoByte[256] = {
    G(25), G(26), E("lar", kGv, kEw), E("lsl", kGv, kEw), X, A("syscall", kOnly64),  // 00
    E("clts"), A("sysret", kOnly64), E("invd"), E("wbinvd"), X, E("ud2"), X, G(34),
    E("femms"), E("3dnow", kPq, kQq, kIb),
    SSE(0), SSE(1), SSE(2), SSE(3), SSE(4), SSE(5), SSE(6), SSE(7),  // 10
    G(33), E("nop", kEv), E("nop", kEv), E("nop", kEv), E("nop", kEv), E("nop", kEv),
    E("nop", kEv), E("nop", kEv),
    E("mov", kRy, kCd), E("mov", kRy, kDd), E("mov", kCd, kRy), E("mov", kDd, kRy), X, X, X, X,
    SSE(8), SSE(9), SSE(10), SSE(11), SSE(12), SSE(13), SSE(14), SSE(15),
    E("wrmsr"), E("rdtsc"), E("rdmsr"), E("rdpmc"), E("sysenter"), E("sysexit"), X,  // 30
    E("getsec"), X, X, X, X, X, X, X, X,
    CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv),  // 40
    CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv),
    CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv),
    CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv),
    CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv), CC("cmov%cc", kGv, kEv),
    CC("cmov%cc", kGv, kEv),
    SSE(16), SSE(17), SSE(18), SSE(19), SSE(20), SSE(21), SSE(22), SSE(23),  // 50
    SSE(24), SSE(25), SSE(26), SSE(27), SSE(28), SSE(29), SSE(30), SSE(31),
    MX("punpcklbw"), MX("punpcklwd"), MX("punpckldq"), MX("packsswb"), MX("pcmpgtb"),  // 60
    MX("pcmpgtw"), MX("pcmpgtd"), MX("packuswb"), MX("punpckhbw"), MX("punpckhwd"),
    MX("punpckhdq"), MX("packssdw"), SSE(32), SSE(33), SSE(34), SSE(35),
    SSE(36), G(29), G(30), G(31), MX("pcmpeqb"), MX("pcmpeqw"), MX("pcmpeqd"), E("emms"),  // 70
    E("vmread", kEy, kGy), E("vmwrite", kGy, kEy), X, X, SSE(37), SSE(38), SSE(39), SSE(40),
    CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone),  // 80
    CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone),
    CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone),
    CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone),
    CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone), CC("j%cc", kJz, kNone),
    CC("j%cc", kJz, kNone),
    CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone),  // 90
    CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone),
    CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone),
    CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone),
    CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone), CC("set%cc", kEb, kNone),
    CC("set%cc", kEb, kNone),
    A("push", kDefault64, kFS), A("pop", kDefault64, kFS), E("cpuid"), E("bt", kEv, kGv),  // A0
    E("shld", kEv, kGv, kIb), E("shld", kEv, kGv, kCL), X, X, A("push", kDefault64, kGS),
    A("pop", kDefault64, kGS), E("rsm"), E("bts", kEv, kGv), E("shrd", kEv, kGv, kIb),
    E("shrd", kEv, kGv, kCL), G(32), E("imul", kGv, kEv),
    E("cmpxchg", kEb, kGb), E("cmpxchg", kEv, kGv), E("lss", kGv, kMp), E("btr", kEv, kGv),  // B0
    E("lfs", kGv, kMp), E("lgs", kGv, kMp), E("movzx", kGv, kEb), E("movzx", kGv, kEw),
    P(49, kF3Only), E("ud1", kGv, kEv), G(27), E("btc", kEv, kGv), P(50, kF3Only),
    P(51, kF3Only), E("movsx", kGv, kEb), E("movsx", kGv, kEw),
    E("xadd", kEb, kGb), E("xadd", kEv, kGv), SSE(41), E("movnti", kMy, kGy),  // C0
    A("pinsrw", kMmxXmm, kPq, kEd, kIb), A("pextrw", kMmxXmm, kGd, kNq, kIb), SSE(42), G(28),
    E("bswap", kZy), E("bswap", kZy), E("bswap", kZy), E("bswap", kZy), E("bswap", kZy),
    E("bswap", kZy), E("bswap", kZy), E("bswap", kZy),
    SSE(43), MX("psrlw"), MX("psrld"), MX("psrlq"), MX("paddq"), MX("pmullw"), SSE(44),  // D0
    A("pmovmskb", kMmxXmm, kGd, kNq), MX("psubusb"), MX("psubusw"), MX("pminub"), MX("pand"),
    MX("paddusb"), MX("paddusw"), MX("pmaxub"), MX("pandn"),
    MX("pavgb"), MX("psraw"), MX("psrad"), MX("pavgw"), MX("pmulhuw"), MX("pmulhw"), SSE(45),  // E0
    SSE(46), MX("psubsb"), MX("psubsw"), MX("pminsw"), MX("por"), MX("paddsb"), MX("paddsw"),
    MX("pmaxsw"), MX("pxor"),
    SSE(47), MX("psllw"), MX("pslld"), MX("psllq"), MX("pmuludq"), MX("pmaddwd"),  // F0
    MX("psadbw"), SSE(48), MX("psubb"), MX("psubw"), MX("psubd"), MX("psubq"), MX("paddb"),
    MX("paddw"), MX("paddd"), X,
};

#undef ARITH
#undef SSE
#undef MX
#undef CC

// clang-format on
}  // namespace

// The index is the condition number, the low four bits of the opcode in the jump, set and cmov
// blocks: 75 gives 5, nz, and 0F 9F gives 15, g. Each odd entry negates the even one before it.
const char* const kConditionCodes[16] = {"o", "no", "b", "nb", "z", "nz", "be", "a",
                                         "s", "ns", "p", "np", "l", "ge", "le", "g"};

const Entry& OneByteEntry(uint8_t opcode) {
  // A byte cannot exceed 255, so the lookup stays inside the table. The reference is to static
  // data and outlives the call, so OperandLayout can keep a pointer to an entry.
  return kOneByte[opcode];
}
const Entry& TwoByteEntry(uint8_t opcode) {
  return kTwoByte[opcode];
}
const GroupRow& Group(uint8_t index) {
  // There is no range check: index has to come from an entry built by G, whose rows run from 0 to
  // 34. Other entries hold 0 or a row of a different table there.
  return kGroups[index];
}
const Entry* PrefixRow(uint8_t index) {
  // Points to the first of four entries, in the order no prefix, 66, F2, F3. The index has to come
  // from an entry built by P.
  return kPrefixRows[index];
}
const FpuRow& FpuRegisterRow(uint8_t index) {
  return kFpuRows[index];
}

// 3DNow instructions share the opcode 0F 0F, and a last byte after the operands selects the
// operation; the single 3dnow entry carries it as kIb. A byte outside this list selects nothing.
bool IsValid3DNowSuffix(uint8_t suffix) {
  switch (suffix) {
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x8A:
    case 0x8E:
    case 0x90:
    case 0x94:
    case 0x96:
    case 0x97:
    case 0x9A:
    case 0x9E:
    case 0xA0:
    case 0xA4:
    case 0xA6:
    case 0xA7:
    case 0xAA:
    case 0xAE:
    case 0xB0:
    case 0xB4:
    case 0xB6:
    case 0xB7:
    case 0xBB:
    case 0xBF:
      return true;
    default:
      return false;
  }
}

// True for operands described by the mod and rm fields, in memory or as a register. Direct
// addresses such as kOb and registers taken from the opcode such as kZv are left out, since they
// need no ModRM byte. A new kind of r/m operand has to be added here, or HasModrm can miss the
// byte and the instruction comes out too short.
bool UsesModrmRm(Operand op) {
  switch (op) {
    case kEb:
    case kEw:
    case kEd:
    case kEv:
    case kEy:
    case kM:
    case kMb:
    case kMw:
    case kMd:
    case kMq:
    case kMt:
    case kMo:
    case kMp:
    case kMa:
    case kMy:
    case kRy:
    case kQq:
    case kQd:
    case kNq:
    case kWx:
    case kWq:
    case kWd:
    case kUx:
    case kSTi:
      return true;
    default:
      return false;
  }
}

bool IsMemoryOnly(Operand op) {
  // A range test on the enumeration, so the memory kinds have to stay together between kM and kMy.
  // It matters for entries with no separate register form, such as lea with kM or les with kMp:
  // there only the operand kind tells that mod 3 does not fit.
  return op >= kM && op <= kMy;
}
bool IsRegisterOnly(Operand op) {
  // These kinds have no memory form, as in pmovmskb with kNq and movmskps with kUx. Kinds such as
  // kQq and kWx accept both and belong to neither test.
  return op == kRy || op == kNq || op == kUx;
}

// Operands whose register number sits in the reg field. kSw, kCd and kDd count too, but they name
// segment, control and debug registers, so the tracker's RegisterOf gives -1 for them.
static bool UsesModrmReg(Operand op) {
  switch (op) {
    case kGb:
    case kGw:
    case kGd:
    case kGv:
    case kGy:
    case kSw:
    case kCd:
    case kDd:
    case kPq:
    case kVx:
      return true;
    default:
      return false;
  }
}

bool HasModrm(const Entry& entry) {
  // A link has no ModRM operands of its own for the loop below to find. A group needs reg to
  // choose its entry, and the prefix rows hold instructions with ModRM operands, so the byte is
  // there in both cases.
  if (entry.attr & (kGroup | kPrefixTable)) return true;
  for (Operand op : entry.op)
    if (UsesModrmRm(op) || UsesModrmReg(op)) return true;
  return false;
}

uint16_t FlagWord(const Entry& entry) {
  // An opcode with no instruction gets all bits set. Other results use only bits 3, 4 and 10 to
  // 12, so the two cannot be confused.
  if (!entry.name) return 0xFFFF;
  uint16_t flags = 0;
  // Bits 3 and 4 hold 1 for a group, 2 for another entry with a ModRM byte and 0 for none. The
  // group test comes first because HasModrm is true for groups as well.
  if (entry.attr & kGroup)
    flags |= 1 << 3;
  else if (HasModrm(entry))
    flags |= 2 << 3;
  // Bits 10 and 11 hold the kind of immediate. Opcode 69, imul kGv, kEv, kIz, gives 2 << 3 plus 3
  // << 10, which is 0x0C10.
  for (Operand op : entry.op) {
    switch (op) {
      case kIb:
      case kIbs:
      case kJb:
        flags |= 1 << 10;
        break;
      case kIw:
        flags |= 2 << 10;
        break;
      case kIz:
      case kIv:
      case kJz:
        flags |= 3 << 10;
        break;
      default:
        break;
    }
    // Relative displacements count as immediates above and get bit 12 as well, which sets 74, a
    // short jump (0x1400), apart from 6A, push kIbs (0x0400).
    if (op == kJb || op == kJz) flags |= 1 << 12;
  }
  return flags;
}

}  // namespace vt::crash::x86
