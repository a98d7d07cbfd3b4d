// The decoded x86 instruction, the register tracker's state and the memory the decoder reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vt::crash {

// 32-bit decodes IA-32 code; 64-bit adds REX, RIP-relative operands and sixteen registers.
enum class X86Mode { Bits32, Bits64 };

inline int AddressDigits(X86Mode mode) {
  return mode == X86Mode::Bits64 ? 16 : 8;
}

// Where the decoder reads code and pointer cells. A read either copies all bytes or fails.
class MemoryReader {
 public:
  virtual ~MemoryReader() = default;
  virtual bool Read(uint64_t address, void* out, size_t count) const = 0;
  // The code range of the module that holds the address; false when it is not code we know.
  virtual bool CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const = 0;
};

// Register values the tracker knows; 0 means unknown. Index = register encoding (eax = 0).
struct RegisterState {
  std::array<uint64_t, 16> value{};
  bool operator==(const RegisterState&) const = default;
};

// How the operand bytes of the instruction were laid out, kept for the instruction text.
struct OperandLayout {
  uint8_t prefixLock = 0, prefixRep = 0;  // F0; F2 or F3 when not part of the opcode
  uint8_t segment = 0;                    // override prefix byte, 0 when none
  uint8_t operandSize = 4;                // 2, 4 or 8
  uint8_t addressSize = 4;                // 2, 4 or 8
  uint8_t rex = 0;
  bool mandatory66 = false, mandatoryF2 = false, mandatoryF3 = false;
  bool hasModrm = false, hasSib = false, ripRelative = false;
  uint8_t mod = 0, reg = 0, rm = 0;  // rm and reg include the REX bits
  int8_t base = -1, index = -1;      // register numbers, -1 when absent
  uint8_t scale = 1;
  int16_t base16 = -1;  // 16-bit addressing: r/m value 0-7
  int64_t displacement = 0;
  uint8_t displacementSize = 0;
  int64_t immediate = 0, immediate2 = 0;  // immediate2: ENTER's level, far pointer's selector
  uint8_t immediateSize = 0;
  bool vex = false;             // VEX or EVEX encoded
  uint8_t vvvv = 0;             // the register the VEX or EVEX prefix names
  uint8_t vectorBytes = 16;     // VEX: 16 (xmm) or 32 (ymm)
  char vexForm[6] = {};         // VEX: its operands (see VexOperandForm); empty: the name alone
  const void* entry = nullptr;  // the opcode table entry that decoded it
};

// One decoded instruction. target, operandAddress and pointerCell are 0 when unknown.
struct DecodedInstruction {
  bool valid = false;
  uint16_t opcode = 0;  // first opcode byte, or 0x0F00 + second byte
  uint8_t modrm = 0;
  bool isCall = false;
  bool isJump = false;
  bool relative = false;
  uint64_t target = 0;
  uint64_t operandAddress = 0;  // address of the displacement bytes
  uint64_t pointerCell = 0;
  uint32_t operandSize = 0;  // size of the displacement or pointer
  bool followable = false;
  uint64_t codeAddress = 0;
  uint64_t next = 0;
  X86Mode mode = X86Mode::Bits32;
  OperandLayout layout;
};

struct DecodeOptions {
  bool skipPointerCells = false;       // do not read the cells of indirect branches
  RegisterState* registers = nullptr;  // tracked and updated when given
};

// Decodes one instruction at address. Never faults; an unreadable or invalid byte run gives
// valid = false.
DecodedInstruction DecodeInstruction(const MemoryReader& memory, uint64_t address, X86Mode mode,
                                     const DecodeOptions& options = {});

}  // namespace vt::crash
