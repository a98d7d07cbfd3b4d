// Opcode tables of the x86 decoder: the one-byte and 0F maps, the groups selected by the ModRM
// reg field, the tables selected by a mandatory prefix, and the FPU register forms.
#pragma once

#include <cstdint>

namespace vt::crash::x86 {

// Operand kinds, after the letters of the published opcode maps.
// clang-format off
enum Operand : uint8_t {
  kNone,
  // ModRM r/m, general registers or memory; sizes b, w, d, v (operand size), y (d or q).
  kEb, kEw, kEd, kEv, kEy,
  // ModRM reg, general registers.
  kGb, kGw, kGd, kGv, kGy,
  // Memory only: no size, byte, word, dword, qword, tbyte, oword, far pointer, bound pair.
  kM, kMb, kMw, kMd, kMq, kMt, kMo, kMp, kMa, kMy,
  kRy,                  // r/m register only, d or q
  kSw, kCd, kDd,        // segment, control, debug register in the reg field
  kIb, kIbs, kIw, kIz, kIv,  // immediates (Ibs: sign-extended to operand size; Iv: full size)
  kJb, kJz,             // relative branch displacements
  kOb, kOv,             // memory offsets (A0-A3)
  kAp,                  // far pointer immediate
  kPq, kQq, kQd, kNq,   // MMX register, MMX r/m, MMX register from r/m
  kVx, kWx, kWq, kWd, kUx,  // XMM register, XMM r/m (16, 8, 4 bytes), XMM register from r/m
  kAL, kCL, kDX, kAX, kRAX,  // fixed registers (kRAX follows the operand size)
  kZb, kZv, kZy,        // register in the opcode's low three bits
  kOne, kST0, kSTi,
  kES, kCS, kSS, kDS, kFS, kGS,
};
// clang-format on

// Entry attributes.
enum : uint16_t {
  kGroup = 1 << 0,        // index: group row, chosen by the ModRM reg field
  kPrefixTable = 1 << 1,  // index: prefix row, chosen by none, 66, F2, F3
  kFpuRm = 1 << 2,        // index: FPU row, names chosen by the ModRM r/m field
  kInvalid64 = 1 << 3,    // not valid in 64-bit mode
  kOnly64 = 1 << 4,       // only valid in 64-bit mode
  kDefault64 = 1 << 5,    // operand size defaults to 8 in 64-bit mode
  kSizeNames = 1 << 6,    // name alternatives by operand size: 4, 2, 8
  kMmxXmm = 1 << 7,       // the 66 prefix turns MMX operands into XMM operands
  kCc = 1 << 8,           // "%cc" in the name takes the opcode's condition code
  kRexWName = 1 << 9,     // name alternatives by REX.W: without, with
  kRepAllowed = 1 << 10,  // F2/F3 are printed as repeat prefixes
  kNoModrm = 1 << 11,     // group rows: ModRM present but the operands do not use it
};

struct Entry {
  const char* name;  // nullptr = invalid
  Operand op[3];
  uint16_t attr;
  uint8_t index;
};

struct GroupRow {
  Entry memory[8];
  Entry registerForm[8];
};

struct FpuRow {
  const char* names[8];  // by r/m; nullptr = invalid
};

const Entry& OneByteEntry(uint8_t opcode);
const Entry& TwoByteEntry(uint8_t opcode);
const GroupRow& Group(uint8_t index);
const Entry* PrefixRow(uint8_t index);  // four entries: none, 66, F2, F3
const FpuRow& FpuRegisterRow(uint8_t index);

// The entry of 0F 38 xx (map 2) or 0F 3A xx (map 3) under a mandatory prefix (0 none, 1 66,
// 2 F2, 3 F3); an invalid one has no name.
const Entry& ThreeByteEntry(int map, uint8_t opcode, int prefix);
// The entry of a VEX or EVEX encoded instruction: its name (its operands: VexOperandForm).
// map: 1 0F, 2 0F 38, 3 0F 3A, 5 and 6 the half-precision maps; pp as in the prefix; reg the
// ModRM reg field, for the groups.
const Entry& VexEntry(bool evex, int map, uint8_t opcode, int pp, int reg);
// The operands of a VEX instruction, one letter each, into `form` (room for five and the
// terminating zero); empty when only its name is shown.
//   V H W   vector register of the reg field, of vvvv, vector register or memory of r/m (xmm or
//           ymm as VEX.L says)
//   X       xmm register or memory of r/m, whatever VEX.L says
//   b w d q xmm register, or memory of 1, 2, 4 or 8 bytes, of r/m
//   L       vector register in the immediate's high four bits
//   I       8-bit immediate
//   G E B   general register of the reg field, of r/m, of vvvv (32 or 64 bits as VEX.W says);
//   g e     32 bits always
void VexOperandForm(int map, uint8_t opcode, int pp, int reg, bool registerForm, char form[6]);
// Whether a VEX or EVEX instruction of that map and opcode ends in an 8-bit immediate.
bool VexHasImmediate(int map, uint8_t opcode);

// The flag word of an entry: bits 3-5 ModRM (0 none, 1 group, 2 present), bits 10-11 immediate
// size (1 byte, 2 bytes, 3 operand size), bit 12 relative branch, 0xFFFF invalid.
uint16_t FlagWord(const Entry& entry);

bool HasModrm(const Entry& entry);
bool IsMemoryOnly(Operand op);
bool IsRegisterOnly(Operand op);
bool UsesModrmRm(Operand op);

// The published 3DNow! suffix bytes (0F 0F /r ib).
bool IsValid3DNowSuffix(uint8_t suffix);

extern const char* const kConditionCodes[16];

}  // namespace vt::crash::x86
