// The register tracker: which general registers hold a value known from the code itself.
// Every write it cannot follow makes the register unknown.
#include <cstring>
#include <string_view>

#include "crash/core/x86_decoder_internal.h"
#include "crash/core/x86_tables.h"

namespace vt::crash {
namespace {

using namespace x86;

// Matches whole strings only, so a table name such as "pushad/pusha" has to be listed exactly as
// the table spells it.
bool Is(std::string_view name, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (name == n) return true;
  return false;
}

// Works on the caller's state by reference. Apply handles the few moves whose value it can follow;
// Generic and then Implicit forget what other instructions write, by operand and by side effect.
// Forgetting too much only loses a value, while a missed write leaves a stale one that later
// instructions copy on.
class Tracker {
 public:
  Tracker(const DecodedInstruction& ins, RegisterState& state)
      : ins_(ins),
        lay_(ins.layout),
        state_(state),
        entry_(*static_cast<const Entry*>(lay_.entry)) {}

  void Apply() {
    uint16_t op = ins_.opcode;
    // Comes first because VEX opcodes reuse the numbers compared below with other meanings.
    if (lay_.vex) {
      // Its operands are not decoded: whatever general register it names may have changed.
      Forget(lay_.reg);
      if (lay_.mod == 3) Forget(lay_.rm);
      Forget(lay_.vvvv);
      return;
    }
    if (op >= 0xB8 && op <= 0xBF) {
      Set((op & 7) | ((lay_.rex & 1) << 3), uint64_t(lay_.immediate));
    } else if (op == 0xC7 && lay_.mod == 3) {
      Set(lay_.rm, uint64_t(lay_.immediate));
    } else if (op == 0x8B && lay_.mod == 3) {
      // An unknown source holds 0, so copying it makes the target unknown without a separate
      // check.
      Set(lay_.reg, state_.value[lay_.rm]);
    } else if (op == 0x89 && lay_.mod == 3) {
      Set(lay_.rm, state_.value[lay_.reg]);
    } else if (op == 0x61) {
      for (int r = 0; r < 8; ++r) Forget(r);
    } else {
      Generic();
    }
  }

 private:
  bool Is64() const { return ins_.mode == X86Mode::Bits64; }

  void Set(int reg, uint64_t value) {
    // A 16-bit write keeps the upper part of the register, so the whole value is not known.
    if (lay_.operandSize == 2) return Forget(reg);
    // In 64-bit mode a 32-bit write clears the upper half; the mask turns an immediate of -1 into
    // 0xFFFFFFFF.
    state_.value[reg] = lay_.operandSize == 4 ? (value & 0xFFFFFFFF) : value;
  }
  void Forget(int reg) { state_.value[reg & 15] = 0; }

  // The general register an operand names, or -1.
  int RegisterOf(Operand op) const {
    bool byte = op == kGb || op == kEb || op == kZb;
    int r = -1;
    switch (op) {
      case kGb:
      case kGw:
      case kGd:
      case kGv:
      case kGy:
        r = lay_.reg;
        break;
      case kEb:
      case kEw:
      case kEd:
      case kEv:
      case kEy:
      case kRy:
        r = lay_.mod == 3 ? lay_.rm : -1;
        break;
      case kZb:
      case kZv:
      case kZy:
        r = (ins_.opcode & 7) | ((lay_.rex & 1) << 3);
        break;
      case kAL:
      case kAX:
      case kRAX:
        r = 0;
        break;
      case kCL:
        r = 1;
        break;
      case kDX:
        r = 2;
        break;
      default:
        return -1;
    }
    // Without REX, byte encodings 4 to 7 are the high bytes of registers 0 to 3: B4 writes ah, so
    // 4 becomes 0.
    if (byte && r >= 4 && r < 8 && !lay_.rex) r -= 4;  // ah, ch, dh, bh
    return r;
  }

  void Generic() {
    std::string_view name = entry_.name ? entry_.name : "";
    // The table's own spelling is compared, so "j%cc" keeps its placeholder. Renaming a table
    // entry means changing these lists too.
    bool readsOnly = Is(name, {"cmp", "test", "push", "bt", "comiss", "comisd", "ucomiss",
                               "ucomisd", "call", "jmp", "j%cc", "out", "movnti"});
    if (!readsOnly) {
      int r = RegisterOf(entry_.op[0]);
      if (r >= 0) Forget(r);
    }
    // xchg and xadd also write their second operand, and cmpxchg loads eax when its comparison
    // fails.
    if (Is(name, {"xchg", "xadd", "cmpxchg"})) {
      int r = RegisterOf(entry_.op[1]);
      if (r >= 0) Forget(r);
      if (name == "cmpxchg") Forget(0);
    }
    Implicit(name);
  }

  void Implicit(std::string_view name) {
    uint16_t op = ins_.opcode;
    if (Is(name, {"push", "pop", "call", "ret", "retf", "enter", "leave", "pushad/pusha",
                  "pushfd/pushf/pushfq", "popfd/popf/popfq", "iretd/iret/iretq", "int", "int3",
                  "into", "int1"}))
      Forget(4);
    if (Is(name, {"enter", "leave"})) Forget(5);
    if (name == "call") CallClobbers();
    // Reg 4 to 7 are mul, imul, div and idiv, whose results go to eax and edx without appearing as
    // operands.
    if ((op == 0xF6 || op == 0xF7) && (lay_.reg & 7) >= 4) Forget(0), Forget(2);
    if (op == 0x98 || op == 0x9F || op == 0xD7 || op == 0xE4 || op == 0xE5 || op == 0xEC ||
        op == 0xED || op == 0xD4 || op == 0xD5 || op == 0x27 || op == 0x2F || op == 0x37 ||
        op == 0x3F)
      Forget(0);
    if (op == 0x99) Forget(2);
    if ((op >= 0xA4 && op <= 0xAF && op != 0xA8 && op != 0xA9) || (op >= 0x6C && op <= 0x6F)) {
      // String instructions step esi or edi, and a repeat prefix counts ecx down.
      Forget(6), Forget(7), Forget(1);
      if (op == 0xAC || op == 0xAD) Forget(0);
    }
    if (op >= 0xE0 && op <= 0xE2) Forget(1);
    if (op == 0x0FA2) Forget(0), Forget(1), Forget(2), Forget(3);
    if (op == 0x0F31 || op == 0x0F32 || op == 0x0F33 || op == 0x0F01 || op == 0x0FC7)
      Forget(0), Forget(1), Forget(2);
    if (op == 0x0F05 || op == 0x0F34) Forget(0), Forget(1), Forget(11), Forget(4), Forget(2);
  }

  // A called routine may change the registers the calling convention leaves to it.
  void CallClobbers() {
    Forget(0), Forget(1), Forget(2);
    // 32-bit conventions preserve esi and edi over a call; 64-bit ones disagree about rsi and rdi,
    // so both are dropped.
    if (Is64())
      for (int r : {6, 7, 8, 9, 10, 11}) Forget(r);
  }

  const DecodedInstruction& ins_;
  const OperandLayout& lay_;
  RegisterState& state_;
  const Entry& entry_;
};

}  // namespace

void TrackRegisters(const DecodedInstruction& instruction, RegisterState& state) {
  // The constructor binds a reference through the entry pointer, so a null entry must be turned
  // away first. The state then stays as it was.
  if (!instruction.valid || !instruction.layout.entry) return;
  Tracker(instruction, state).Apply();
}

}  // namespace vt::crash
