/*
 * Turns a decoded instruction into one line of text: address, prefixes, mnemonic, operands and a
 * trailing comment. DisassembleInstruction decodes first and hands the record to
 * FormatInstruction, which writes a "db" line when there is nothing to format and otherwise builds
 * a Formatter for a single call of Text. The formatter takes the name and operand kinds from the
 * table entry stored in the layout, and register numbers, displacement and immediates from the
 * layout itself. VEX instructions follow a string of operand letters instead of the entry's
 * operand kinds. Apart from decoding, memory is read only for the byte of a "db" line and for
 * strings an operand may point to.
 */
#include "crash/core/x86_text.h"

#include <string_view>
#include <vector>

#include "crash/core/x86_tables.h"
#include "crash/core/x86_text_internal.h"

namespace vt::crash {

namespace x86text {

// Digits come off the low end and go in front. The loop body runs before the test, so zero gives
// "0" and not an empty string. The digit count is a minimum: Hex(5, 2) is "05", Hex(0x1234, 2)
// stays "1234".
std::string Hex(uint64_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value);
  if (int(out.size()) < digits) out.insert(0, size_t(digits) - out.size(), '0');
  return out;
}

// Up to 9 decimal and hexadecimal look the same, so no "$" is needed; 10 becomes "$a".
std::string Number(uint64_t value) {
  return value <= 9 ? std::string(1, char('0' + value)) : "$" + Hex(value);
}

void PadTo(std::string& text, size_t width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  else
    text += ' ';
}

}  // namespace x86text

namespace {

using namespace x86;
using x86text::Hex;
using x86text::Number;

// Without a REX prefix, byte registers 4 to 7 are the high halves ah to bh. With any REX prefix,
// even one with no bits set, the same numbers mean spl to dil, hence the second table.
const char* const kReg8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kReg8Rex[] = {"al",  "cl",  "dl",   "bl",   "spl",  "bpl",  "sil",  "dil",
                                "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
const char* const kReg16[] = {"ax",  "cx",  "dx",   "bx",   "sp",   "bp",   "si",   "di",
                              "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
const char* const kReg32[] = {"eax", "ecx", "edx",  "ebx",  "esp",  "ebp",  "esi",  "edi",
                              "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
const char* const kReg64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                              "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
// The order serves two lookups in OperandText: by the reg field of the instruction, and by the
// distance from kES in the Operand enum. Both break if the order changes here or there.
const char* const kSegments[] = {"es", "cs", "ss", "ds", "fs", "gs"};
// Indexed by the r/m field of 16-bit addressing, whose eight base forms are fixed by the encoding.
const char* const kBase16[] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};

// Only the one-byte size looks at rex: register 4 is "ah" without it and "spl" with it. Sizes
// other than 1, 2 and 4 give the 64-bit name, so callers must pass a real register size.
std::string RegisterName(int reg, int size, bool rex) {
  switch (size) {
    case 1:
      return rex ? kReg8Rex[reg & 15] : kReg8[reg & 7];
    case 2:
      return kReg16[reg & 15];
    case 4:
      return kReg32[reg & 15];
    default:
      return kReg64[reg & 15];
  }
}

// A size without a name gives an empty string, which callers take as "write no ptr prefix". That
// includes 32, the size of a ymm memory operand.
std::string SizeName(int size) {
  switch (size) {
    case 1:
      return "byte";
    case 2:
      return "word";
    case 4:
      return "dword";
    case 6:
      return "fword";
    case 8:
      return "qword";
    case 10:
      return "tbyte";
    case 16:
      return "oword";
    default:
      return "";
  }
}

// Picks one part of a name list separated by slashes, counting from 0. With "a/b/c", index 1 gives
// "b" and index 3 gives an empty view, which Mnemonic uses to fall back to the first part. The
// result points into names and is no copy.
std::string_view Alternative(std::string_view names, int index) {
  for (int i = 0; i < index; ++i) {
    size_t slash = names.find('/');
    if (slash == std::string_view::npos) return {};
    names.remove_prefix(slash + 1);
  }
  return names.substr(0, names.find('/'));
}

// Any suffix not listed comes out as pavgusb, so the result does not tell whether the suffix was
// valid; IsValid3DNowSuffix is the test for that.
std::string ThreeDNowName(uint8_t suffix) {
  switch (suffix) {
    case 0x0C:
      return "pi2fw";
    case 0x0D:
      return "pi2fd";
    case 0x1C:
      return "pf2iw";
    case 0x1D:
      return "pf2id";
    case 0x8A:
      return "pfnacc";
    case 0x8E:
      return "pfpnacc";
    case 0x90:
      return "pfcmpge";
    case 0x94:
      return "pfmin";
    case 0x96:
      return "pfrcp";
    case 0x97:
      return "pfrsqrt";
    case 0x9A:
      return "pfsub";
    case 0x9E:
      return "pfadd";
    case 0xA0:
      return "pfcmpgt";
    case 0xA4:
      return "pfmax";
    case 0xA6:
      return "pfrcpit1";
    case 0xA7:
      return "pfrsqit1";
    case 0xAA:
      return "pfsubr";
    case 0xAE:
      return "pfacc";
    case 0xB0:
      return "pfcmpeq";
    case 0xB4:
      return "pfmul";
    case 0xB6:
      return "pfrcpit2";
    case 0xB7:
      return "pmulhrw";
    case 0xBB:
      return "pswapd";
    default:
      return "pavgusb";
  }
}

// Keeps references to its arguments, so they must outlive it. The constructor dereferences
// layout.entry, which therefore must not be null; FormatInstruction checks this before it builds
// one.
class Formatter {
 public:
  Formatter(const MemoryReader& memory, const DecodedInstruction& ins, const TextOptions& opt)
      : memory_(memory),
        ins_(ins),
        lay_(ins.layout),
        entry_(*static_cast<const Entry*>(ins.layout.entry)),
        options_(opt) {}

  std::string Text() {
    std::string line = Hex(ins_.codeAddress, AddressDigits(ins_.mode)) + "   ";
    if (lay_.prefixLock) line += "lock ";
    // In the special encodings F3 is part of the opcode and has already chosen the name, so it
    // must not appear as "rep" too.
    if (lay_.prefixRep && !Special()) line += lay_.prefixRep == 0xF2 ? "repne " : "rep ";
    line += Mnemonic();
    std::vector<std::string> operands;
    // The immediate of 0F 0F is left out of the operands because it is the suffix that Mnemonic
    // turns into the name.
    if (lay_.vex)
      operands = VexOperands();
    else if (!Special())
      for (int i = 0; i < 3; ++i)
        if (entry_.op[i] != kNone && !(ins_.opcode == 0x0F0F && entry_.op[i] == kIb))
          operands.push_back(OperandText(i));
    if (!operands.empty()) {
      // The address is followed by three blanks, which leaves eight columns for prefixes and
      // mnemonic. With 8 address digits the operands start after 19 characters; a longer mnemonic
      // is followed by one blank instead.
      x86text::PadTo(line, size_t(AddressDigits(ins_.mode)) + 11);
      for (size_t i = 0; i < operands.size(); ++i) line += (i ? ", " : "") + operands[i];
    }
    line += Comment();
    return line;
  }

 private:
  bool Is64() const { return ins_.mode == X86Mode::Bits64; }

  // Encodings whose whole text is their name.
  bool Special() const {
    // The mask drops the lowest bit, so ModRM FA and FB both match; Mnemonic then tells endbr64
    // from endbr32.
    return (ins_.opcode == 0x0F1E && lay_.prefixRep == 0xF3 && (ins_.modrm & 0xFE) == 0xFA) ||
           (ins_.opcode == 0x90 && lay_.prefixRep == 0xF3);
  }

  // The cases that do not use the entry's own name come first and return. What follows reads
  // entry_.name and resolves its alternatives before the condition code is put in.
  std::string Mnemonic() const {
    if (ins_.opcode == 0x0F1E && Special()) return ins_.modrm == 0xFA ? "endbr64" : "endbr32";
    if (ins_.opcode == 0x90 && Special()) return "pause";
    if (ins_.opcode == 0x0F0F) return ThreeDNowName(uint8_t(lay_.immediate));
    if (entry_.attr & kFpuRm) return FpuRegisterRow(entry_.index).names[lay_.rm & 7];
    std::string_view name = entry_.name;
    if (entry_.attr & kSizeNames) {
      // Opcode E3 tests the count register, whose width follows the address size, so its name does
      // too. Alternatives are stored in the order 4, 2, 8, hence indexes 0, 1 and 2; a name that
      // lacks the wanted one uses its first.
      int size = ins_.opcode == 0xE3 ? lay_.addressSize : lay_.operandSize;
      auto alt = Alternative(name, size == 2 ? 1 : size == 8 ? 2 : 0);
      name = alt.empty() ? Alternative(name, 0) : alt;
    } else if (entry_.attr & kRexWName) {
      name = Alternative(name, (lay_.rex & 8) ? 1 : 0);
    }
    std::string out(name);
    if (entry_.attr & kCc) {
      // An entry with kCc must contain "%cc", or replace would throw. The low four opcode bits are
      // the condition: an opcode ending in hex 4 takes kConditionCodes[4].
      size_t at = out.find("%cc");
      out.replace(at, 3, kConditionCodes[ins_.opcode & 15]);
    }
    return out;
  }

  // Both conditions count: the 66 prefix widens MMX operands only in entries marked for it. SizeOf
  // and OperandText share this test, so register name and size stay in step.
  bool Xmm() const { return (entry_.attr & kMmxXmm) && lay_.mandatory66; }

  // Operand size in bytes of a general or vector operand kind.
  int SizeOf(Operand op) const {
    switch (op) {
      case kEb:
      case kGb:
      case kMb:
      case kZb:
      case kOb:
      case kAL:
      case kCL:
        return 1;
      case kEw:
      case kGw:
      case kMw:
      case kSw:
      case kAX:
      case kDX:
        return 2;
      case kEd:
      case kGd:
      case kMd:
      case kQd:
      case kWd:
        return 4;
      case kEv:
      case kGv:
      case kZv:
      case kOv:
      case kRAX:
        return lay_.operandSize;
      case kEy:
      case kGy:
      case kMy:
      case kRy:
      case kZy:
        // These kinds have no 16-bit form: operand size 2 still gives 4.
        return lay_.operandSize == 8 ? 8 : 4;
      case kMq:
      case kWq:
        return 8;
      case kQq:
      case kPq:
      case kNq:
        return Xmm() ? 16 : 8;
      case kMt:
        return 10;
      case kMo:
      case kWx:
      case kVx:
      case kUx:
        return 16;
      case kMp:
        // A far pointer is an offset plus a two-byte selector: 2+2, 4+2 or 8+2 bytes.
        return lay_.operandSize == 2 ? 4 : lay_.operandSize == 8 ? 10 : 6;
      case kMa:
        return lay_.operandSize * 2;
      default:
        // Zero stands for "no size"; SizeName turns it into an empty string, so no prefix is
        // written.
        return 0;
    }
  }

  // The listed kinds are registers whatever ModRM says; r/m kinds are registers only when mod is
  // 3. Segment, control and debug registers are not listed, so a memory operand beside one keeps
  // its size prefix.
  bool IsRegisterOperand(int i) const {
    Operand op = entry_.op[i];
    switch (op) {
      case kGb:
      case kGw:
      case kGd:
      case kGv:
      case kGy:
      case kPq:
      case kVx:
      case kZb:
      case kZv:
      case kZy:
      case kAL:
      case kCL:
      case kAX:
      case kDX:
      case kRAX:
      case kNq:
      case kUx:
      case kRy:
        return true;
      default:
        return UsesModrmRm(op) && lay_.mod == 3;
    }
  }

  // Tells whether a register operand already shows the memory's size. kEv beside kGv has equal
  // sizes and needs no prefix. kEb beside a four-byte kGv does not match, so "byte ptr" stays. An
  // immediate does not count, as it says nothing about the memory's size.
  bool SizeImplied(int memoryOperand) const {
    int size = SizeOf(entry_.op[memoryOperand]);
    for (int i = 0; i < 3; ++i)
      if (i != memoryOperand && entry_.op[i] != kNone && IsRegisterOperand(i) &&
          SizeOf(entry_.op[i]) == size)
        return true;
    return false;
  }

  std::string OperandText(int i) const {
    Operand op = entry_.op[i];
    bool rex = lay_.rex != 0;
    switch (op) {
      case kGb:
      case kGw:
      case kGd:
      case kGv:
      case kGy:
        return RegisterName(lay_.reg, SizeOf(op), rex);
      case kZb:
      case kZv:
      case kZy:
        // REX.B supplies the fourth bit of the register number: low opcode bits 4 with REX.B set
        // give 12, which is r12 at size 8.
        return RegisterName((ins_.opcode & 7) | ((lay_.rex & 1) << 3), SizeOf(op), rex);
      case kAL:
      case kCL:
      case kAX:
      case kDX:
      case kRAX:
        return RegisterName(op == kCL ? 1 : op == kDX ? 2 : 0, SizeOf(op), rex);
      case kSw:
        return kSegments[lay_.reg & 7];
      case kCd:
        return "cr" + std::to_string(lay_.reg);
      case kDd:
        return "dr" + std::to_string(lay_.reg);
      case kPq:
        // There are only eight MMX registers, so the REX extension bit is dropped for them but
        // kept for xmm.
        return Xmm() ? "xmm" + std::to_string(lay_.reg) : "mm" + std::to_string(lay_.reg & 7);
      case kVx:
        return "xmm" + std::to_string(lay_.reg);
      case kST0:
        return "st";
      case kSTi:
        return "st(" + std::to_string(lay_.rm & 7) + ")";
      case kOne:
        return "1";
      case kES:
      case kCS:
      case kSS:
      case kDS:
      case kFS:
      case kGS:
        return kSegments[op - kES];
      case kIb:
        // The immediate is held as a signed 64-bit value, so the mask keeps a byte such as -1 from
        // being written as sixteen hex digits; it becomes "$ff".
        return Number(uint64_t(ImmediateOf(i)) & 0xFF);
      case kIw:
        return Number(uint64_t(ImmediateOf(i)) & 0xFFFF);
      case kIbs:
      case kIz:
      case kIv:
        // These show the value at operand size: a sign-extended -1 is "$ffff" for size 2 and
        // "$ffffffff" for size 4.
        return Number(Truncate(uint64_t(lay_.immediate)));
      case kJb:
      case kJz:
        // A zero target means none was recorded; the address is then worked out from the
        // displacement.
        return Target(ins_.target ? ins_.target : Relative());
      case kAp:
        // The selector is the second immediate but is written first, before the offset.
        return Number(uint64_t(lay_.immediate2) & 0xFFFF) + ":" +
               Number(Truncate(uint64_t(lay_.immediate)));
      case kOb:
      case kOv:
        return SizePrefix(i) + Segment() + "[" + Number(Address(uint64_t(lay_.immediate))) + "]";
      default:
        break;
    }
    // What gets here is addressed by the r/m field: a register when mod is 3, otherwise memory.
    if (lay_.mod == 3) {
      int size = SizeOf(op);
      if (op == kQq || op == kQd || op == kNq)
        return Xmm() ? "xmm" + std::to_string(lay_.rm) : "mm" + std::to_string(lay_.rm & 7);
      if (op == kWx || op == kWq || op == kWd || op == kUx) return "xmm" + std::to_string(lay_.rm);
      return RegisterName(lay_.rm, size, rex);
    }
    return SizePrefix(i) + Segment() + "[" + Address() + "]";
  }

  std::string Vector(int reg, int bytes) const {
    return (bytes == 32 ? "ymm" : "xmm") + std::to_string(reg);
  }

  // The size in bytes of a VEX operand letter: for r/m letters, that of its memory.
  int VexSize(char letter) const {
    const int general = lay_.operandSize == 8 ? 8 : 4;
    switch (letter) {
      case 'V':
      case 'H':
      case 'W':
      case 'L':
        return lay_.vectorBytes;
      case 'X':
        return 16;
      case 'b':
        return 1;
      case 'w':
        return 2;
      case 'd':
      case 'g':
      case 'e':
        return 4;
      case 'q':
        return 8;
      case 'G':
      case 'E':
      case 'B':
        return general;
      default:
        return 0;
    }
  }

  // These letters share the one r/m operand. VexOperands uses the test to keep the memory operand
  // from vouching for its own size.
  bool IsVexRm(char letter) const {
    return letter == 'W' || letter == 'X' || letter == 'E' || letter == 'e' || letter == 'b' ||
           letter == 'w' || letter == 'd' || letter == 'q';
  }

  // Operands are written in the order of the form letters. Letters with a fixed source finish
  // inside the switch, where continue moves on to the next letter; r/m letters break out to the
  // code below it.
  std::vector<std::string> VexOperands() const {
    std::vector<std::string> out;
    const std::string_view form = lay_.vexForm;
    for (char letter : form) {
      const int size = VexSize(letter);
      switch (letter) {
        case 'V':
          out.push_back(Vector(lay_.reg, size));
          continue;
        case 'H':
          out.push_back(Vector(lay_.vvvv, size));
          continue;
        case 'L':
          // The register number sits in the immediate's high four bits, and outside 64-bit mode
          // only three of them count: an immediate of $b0 names register 11 in 64-bit mode and 3
          // elsewhere.
          out.push_back(Vector(int((uint64_t(lay_.immediate) >> 4) & (Is64() ? 15 : 7)), size));
          continue;
        case 'I':
          out.push_back(Number(uint64_t(lay_.immediate) & 0xFF));
          continue;
        case 'G':
        case 'g':
          out.push_back(RegisterName(lay_.reg, size, false));
          continue;
        case 'B':
          out.push_back(RegisterName(lay_.vvvv, size, false));
          continue;
        default:
          break;
      }
      if (lay_.mod == 3) {
        const bool general = letter == 'E' || letter == 'e';
        // In register form the scalar letters and X name an xmm register; only W follows the
        // vector length.
        out.push_back(general ? RegisterName(lay_.rm, size, false)
                              : Vector(lay_.rm, letter == 'W' ? size : 16));
        continue;
      }
      // The memory's size goes without saying when a register beside it has the same.
      bool implied = false;
      // For the form "VHd" with xmm registers the sizes are 16, 16 and 4, so "dword ptr" is
      // written; for "VHW" they agree and the prefix is dropped. The immediate is passed over.
      for (char other : form)
        if (!IsVexRm(other) && other != 'I' && VexSize(other) == size) implied = true;
      const std::string name = implied ? "" : SizeName(size);
      out.push_back((name.empty() ? "" : name + " ptr ") + Segment() + "[" + Address() + "]");
    }
    return out;
  }

  // ENTER has two immediates: the second operand's is the second one read.
  int64_t ImmediateOf(int i) const {
    // With kIw and kIb as operands 0 and 1, operand 0 reads immediate and operand 1 reads
    // immediate2. When operand 0 is no such immediate, a later one still reads the first value.
    return (i > 0 && (entry_.op[0] == kIw || entry_.op[0] == kIb)) ? lay_.immediate2
                                                                   : lay_.immediate;
  }

  std::string SizePrefix(int i) const {
    Operand op = entry_.op[i];
    if (op == kM || SizeImplied(i)) return "";
    std::string name = SizeName(SizeOf(op));
    return name.empty() ? "" : name + " ptr ";
  }

  std::string Segment() const {
    switch (lay_.segment) {
      case 0x26:
        return "es:";
      case 0x2E:
        return "cs:";
      case 0x36:
        return "ss:";
      case 0x3E:
        return "ds:";
      case 0x64:
        return "fs:";
      case 0x65:
        return "gs:";
      default:
        return "";
    }
  }

  // Cuts a value to the operand size. Size 8 is returned as it is, because shifting a 64-bit one
  // by 64 is undefined.
  uint64_t Truncate(uint64_t v) const {
    return lay_.operandSize == 8 ? v : v & ((uint64_t(1) << (8 * lay_.operandSize)) - 1);
  }
  uint64_t Address(uint64_t v) const {
    return lay_.addressSize == 8 ? v : v & ((uint64_t(1) << (8 * lay_.addressSize)) - 1);
  }
  // Branch displacements count from the end of the instruction. A negative one works through
  // unsigned wraparound.
  uint64_t Relative() const { return ins_.next + uint64_t(lay_.immediate); }

  // Builds the text between the brackets: base, scaled index, displacement. A 16-bit base pair,
  // the instruction pointer and a base register all fill the same place, and a later one set would
  // replace an earlier one.
  std::string Address() const {
    std::string out;
    int addrRegSize = lay_.addressSize == 8 ? 8 : 4;
    if (lay_.base16 >= 0) out = kBase16[lay_.base16];
    if (lay_.ripRelative) out = lay_.addressSize == 8 ? "rip" : "eip";
    if (lay_.base >= 0) out = RegisterName(lay_.base, addrRegSize, false);
    if (lay_.index >= 0) {
      out += "+" + RegisterName(lay_.index, addrRegSize, false);
      if (lay_.scale > 1) out += "*" + std::to_string(lay_.scale);
    }
    int64_t d = lay_.displacement;
    // With no register the displacement is the whole address, so it is cut to the address size: -1
    // with 4-byte addresses is "$ffffffff". Beside a register it keeps its sign instead, as in
    // "ebp-$10" for -16.
    if (out.empty()) {
      out = Number(Address(uint64_t(d)));
    } else if (d > 0) {
      out += "+" + Number(uint64_t(d));
    } else if (d < 0) {
      out += "-" + Number(uint64_t(-d));
    }
    // An index without a base has left a leading plus: "+eax*4" becomes "eax*4".
    if (!out.empty() && out[0] == '+') out.erase(0, 1);
    return out;
  }

  std::string Target(uint64_t target) const {
    if (options_.label) {
      std::string label = options_.label(target);
      if (!label.empty()) return label;
    }
    return Number(target);
  }

  // A relative branch whose target the listing already writes as a label or name.
  bool TargetShownByName() const {
    // Only relative operands are written through Target. A branch through a register or memory
    // cell shows no label, so its symbol still belongs in the comment.
    bool relativeOperand = entry_.op[0] == kJb || entry_.op[0] == kJz;
    return relativeOperand && options_.label && !options_.label(ins_.target).empty();
  }

  // A symbol name wins over a string. When the lookup gives no name, the search for a string still
  // goes on, and the first candidate with text is used.
  std::string Comment() const {
    if ((ins_.isCall || ins_.isJump) && ins_.target && options_.symbol && !TargetShownByName()) {
      std::string name = options_.symbol(ins_.target);
      if (!name.empty()) return "  ; " + name;
    }
    for (uint64_t candidate : StringCandidates()) {
      std::string text = StringAt(candidate);
      if (!text.empty()) return "  ; '" + text + "'";
    }
    return "";
  }

  // Lists addresses the instruction may refer to, immediate before memory operand, which is also
  // their priority in Comment. Only pointer-sized values qualify: four bytes, or eight in 64-bit
  // mode. A rip-relative displacement counts from the next instruction.
  std::vector<uint64_t> StringCandidates() const {
    std::vector<uint64_t> out;
    if (lay_.immediateSize == 4 || (lay_.immediateSize == 8 && Is64()))
      out.push_back(Truncate(uint64_t(lay_.immediate)));
    if (lay_.ripRelative)
      out.push_back(ins_.next + uint64_t(lay_.displacement));
    else if (lay_.displacementSize == 4)
      out.push_back(Address(uint64_t(lay_.displacement)));
    return out;
  }

  // A zero-terminated run of at least two printable characters, at most 64 of them shown.
  std::string StringAt(uint64_t address) const {
    // Values this low are taken for plain numbers and not looked up.
    if (address < 0x10000) return "";
    std::string out;
    // The 65th character is checked but not kept: a string of exactly 64 finds its terminator
    // there, and a longer one is cut to 64 without its end being looked for. Reading byte by byte
    // lets a string end right before unreadable memory.
    for (int i = 0; i < 65; ++i) {
      char c;
      if (!memory_.Read(address + i, &c, 1)) return "";
      if (c == 0) return out.size() >= 2 ? out : "";
      // Bytes from 0x80 up fail here whether char is signed or not: they are either negative or
      // above 0x7E.
      if (c < 0x20 || c > 0x7E) return "";
      if (i < 64) out += c;
    }
    return out.size() >= 2 ? out : "";
  }

  const MemoryReader& memory_;
  const DecodedInstruction& ins_;
  const OperandLayout& lay_;
  const Entry& entry_;
  const TextOptions& options_;
};

}  // namespace

std::string FormatInstruction(const MemoryReader& memory, const DecodedInstruction& instruction,
                              const TextOptions& options) {
  std::string line = Hex(instruction.codeAddress, AddressDigits(instruction.mode)) + "   ";
  if (!instruction.valid || !instruction.layout.entry) {
    uint8_t b;
    bool readable = memory.Read(instruction.codeAddress, &b, 1);
    return line + "db " + (readable ? "$" + Hex(b, 2) : std::string("??"));
  }
  return Formatter(memory, instruction, options).Text();
}

DecodedInstruction DisassembleInstruction(const MemoryReader& memory, uint64_t address,
                                          X86Mode mode, std::string& text, RegisterState* state,
                                          const TextOptions& options) {
  DecodeOptions decode;
  decode.registers = state;
  decode.skipPointerCells = options.skipPointerCells;
  DecodedInstruction instruction = DecodeInstruction(memory, address, mode, decode);
  if (!instruction.valid) {
    // Clears whatever the failed decode left behind, then sets next one byte on, so a caller
    // stepping by next moves forward even over bytes that do not decode.
    instruction = DecodedInstruction{};
    instruction.codeAddress = address;
    instruction.mode = mode;
    instruction.next = address + 1;
  }
  text = FormatInstruction(memory, instruction, options);
  return instruction;
}

}  // namespace vt::crash
