// One pass over the bytes of one instruction: prefixes, opcode, ModRM/SIB, displacement,
// immediates, validity, branch analysis and the register tracker.
#include <cstring>

#include "crash/core/x86_decoder_internal.h"
#include "crash/core/x86_instruction.h"
#include "crash/core/x86_tables.h"

namespace vt::crash {
namespace {

using namespace x86;

// Turns the bytes at one address into a DecodedInstruction, with its branch target when there is
// one. Control runs from DecodeInstruction to a short-lived Decoder, which picks a table entry by
// opcode and prefixes, then reads the operands that entry calls for. The steps share the collected
// prefixes and the growing output record, so their order matters: prefixes come before ModRM,
// sizes before displacement and immediates, and the total length before any relative target. Each
// byte of the instruction is consumed through Cursor, whose position gives that length and the
// offsets of operand fields. A false from any decoding step makes the whole instruction invalid.
constexpr int kMaxLength = 15;
constexpr uint64_t kPage = 4096;

// The bytes of the instruction, fetched from memory in page-bounded chunks.
class Cursor {
 public:
  Cursor(const MemoryReader& memory, uint64_t address) : memory_(memory), address_(address) {}

  // Hands out the next byte and fetches more when the buffer is used up. It fails at the fifteenth
  // byte consumed, the architectural length limit, which also ends an endless run of prefixes.
  bool Byte(uint8_t* out) {
    if (pos_ >= kMaxLength) return false;
    if (pos_ >= have_ && !Fill()) return false;
    *out = bytes_[pos_++];
    return true;
  }
  // Reads a little-endian value of 1 to 8 bytes and sign-extends it. The single byte FE has bit 7
  // set, so the bits from 8 up are filled and the result is -2. Size must not be 0, since the
  // sign-bit shift would be negative.
  bool Signed(int size, int64_t* out) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      value |= uint64_t(b) << (8 * i);
    }
    // Eight bytes already fill the value, and a shift by 64 would be undefined, so that size is
    // left out.
    if (size < 8 && (value >> (8 * size - 1)) & 1) value |= ~uint64_t(0) << (8 * size);
    *out = int64_t(value);
    return true;
  }
  int pos() const { return pos_; }
  uint64_t Here() const { return address_ + pos_; }

 private:
  // Stops each read at a page boundary, so the next page is touched only if the instruction really
  // reaches it. An instruction starting 3 bytes before the boundary first fetches 3 bytes; a
  // fourth byte triggers another Fill. Byte calls this with have_ at 14 or less, so the request is
  // never empty.
  bool Fill() {
    uint64_t at = address_ + have_;
    uint64_t toPageEnd = kPage - (at % kPage);
    int want = int(std::min<uint64_t>(kMaxLength + 1 - have_, toPageEnd));
    if (!memory_.Read(at, bytes_ + have_, want)) {
      // The chunk may cross into unreadable memory: fall back to the single byte needed.
      if (!memory_.Read(at, bytes_ + have_, 1)) return false;
      want = 1;
    }
    have_ += want;
    return true;
  }

  const MemoryReader& memory_;
  uint64_t address_;
  uint8_t bytes_[kMaxLength + 1] = {};
  int have_ = 0;
  int pos_ = 0;
};

constexpr Entry kMovsxd{"movsxd", {kGv, kEd, kNone}, 0, 0};
// The register forms of the low and high quadword loads (0F 12, 0F 16 without a prefix) move
// between two registers' halves and have names of their own.
constexpr Entry kMovhlps{"movhlps", {kVx, kWx, kNone}, 0, 0};
constexpr Entry kMovlhps{"movlhps", {kVx, kWx, kNone}, 0, 0};
// Row numbers for PrefixRow. Decode compares entry addresses against element 0 of these rows, the
// unprefixed form, to tell when the register names above apply.
constexpr uint8_t kMovlpsRow = 2, kMovhpsRow = 6;
// VEX 0F 77 clears the upper halves with VEX.L clear, the whole registers with it set.
constexpr Entry kVzeroall{"vzeroall", {kNone, kNone, kNone}, 0, 0};

// swapgs (0F 01 F8) is the one instruction of its group that 32-bit code lacks.
bool IsSwapgs(uint16_t opcode, const OperandLayout& lay) {
  return opcode == 0x0F01 && lay.mod == 3 && (lay.reg & 7) == 7 && (lay.rm & 7) == 0;
}

bool IsPrefix(uint8_t b) {
  switch (b) {
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
      return true;
    default:
      return false;
  }
}

// What ReadPrefixes collects. DecodeVex also writes rex, so later steps can take register
// extension bits from one place for both encodings.
struct Prefixes {
  bool p66 = false, p67 = false, lock = false;
  uint8_t rep = 0;  // the last of F2/F3
  uint8_t segment = 0;
  uint8_t rex = 0;
};

// Holds the state of a single decode. Run is meant to be called once per object, because prefixes,
// layout and offsets accumulate and are not reset.
class Decoder {
 public:
  Decoder(const MemoryReader& memory, uint64_t address, X86Mode mode, const DecodeOptions& opt)
      : memory_(memory), cursor_(memory, address), mode_(mode), options_(opt) {
    out_.codeAddress = address;
    out_.mode = mode;
  }

  DecodedInstruction Run() {
    // A failed decode returns a fresh record carrying just the address and mode, so half-filled
    // layout fields do not reach the caller.
    if (!Decode()) {
      DecodedInstruction invalid;
      invalid.codeAddress = out_.codeAddress;
      invalid.mode = mode_;
      return invalid;
    }
    out_.valid = true;
    AnalyseBranch();
    // Tracking comes after branch analysis because an indirect call or jump must see the register
    // values from before this instruction. AnalyseBranch can clear valid, hence the second test.
    if (out_.valid && options_.registers) TrackRegisters(out_, *options_.registers);
    return out_;
  }

 private:
  bool Is64() const { return mode_ == X86Mode::Bits64; }

  bool ReadPrefixes(uint8_t* opcode) {
    for (;;) {
      uint8_t b;
      if (!cursor_.Byte(&b)) return false;
      // In 64-bit mode 40 to 4F are REX prefixes; in 32-bit mode the same bytes are opcodes and
      // fall through to the return below.
      if (Is64() && (b & 0xF0) == 0x40) {
        pre_.rex = b;
        continue;
      }
      if (!IsPrefix(b)) {
        *opcode = b;
        return true;
      }
      // For example, 48 66 89 loses its REX.W, while 66 48 89 keeps it.
      pre_.rex = 0;  // a REX prefix only counts right before the opcode
      switch (b) {
        case 0x66:
          pre_.p66 = true;
          break;
        case 0x67:
          pre_.p67 = true;
          break;
        case 0xF0:
          pre_.lock = true;
          break;
        case 0xF2:
        case 0xF3:
          pre_.rep = b;
          break;
        default:
          pre_.segment = b;
          break;
      }
    }
  }

  // Handles the legacy encodings and passes VEX, EVEX and three-byte opcodes on to their own
  // methods. The entry pointer may be replaced up to three times, by prefix, by ModRM group and by
  // register form, before it is stored in the layout.
  bool Decode() {
    uint8_t b;
    if (!ReadPrefixes(&b)) return false;
    if (IsVexStart(b)) return DecodeVex(b);
    const Entry* entry;
    if (b == 0x0F) {
      if (!cursor_.Byte(&b)) return false;
      if (b == 0x38 || b == 0x3A) return DecodeThreeByte(b == 0x38 ? 2 : 3);
      out_.opcode = 0x0F00 | b;
      entry = &TwoByteEntry(b);
    } else {
      out_.opcode = b;
      entry = (Is64() && b == 0x63) ? &kMovsxd : &OneByteEntry(b);
    }
    // The mode limits and the 64-bit default are saved here because the prefix and group lookups
    // below replace the entry that carries them.
    uint16_t inherited = entry->attr & (kInvalid64 | kOnly64 | kDefault64);
    auto& lay = out_.layout;
    if (entry->attr & kPrefixTable) entry = SelectByPrefix(*entry);
    if (!entry || !entry->name) return false;
    if (FlagWord(*entry) == 0xFFFF) return false;
    if (((FlagWord(*entry) >> 3) & 7) != 0 && !ReadModrm()) return false;
    // The group member is chosen by the ModRM reg field, so ModRM must have been read. The mask
    // with 7 drops the REX.R bit, which does not take part in opcode selection.
    if (entry->attr & kGroup) {
      const GroupRow& row = Group(entry->index);
      entry = lay.mod == 3 ? &row.registerForm[lay.reg & 7] : &row.memory[lay.reg & 7];
      if (!entry->name) return false;
      inherited |= entry->attr & (kInvalid64 | kOnly64 | kDefault64);
    }
    if (lay.mod == 3 && entry == &PrefixRow(kMovlpsRow)[0]) entry = &kMovhlps;
    if (lay.mod == 3 && entry == &PrefixRow(kMovhpsRow)[0]) entry = &kMovlhps;
    if ((entry->attr & kFpuRm) && !FpuRegisterRow(entry->index).names[lay.rm & 7]) return false;
    if (IsSwapgs(out_.opcode, lay) && !Is64()) return false;
    // xabort and xbegin are C6 F8 and C7 F8 exactly.
    if ((out_.opcode == 0xC6 || out_.opcode == 0xC7) && lay.mod == 3 && (lay.reg & 7) == 7 &&
        (lay.rm & 7) != 0)
      return false;
    if ((inherited & kInvalid64) && Is64()) return false;
    if ((inherited & kOnly64) && !Is64()) return false;
    // With 66 choosing the XMM form, it must not also shrink the operand size. This has to be set
    // before SetSizes runs.
    if ((entry->attr & kMmxXmm) && pre_.p66) lay.mandatory66 = true;
    lay.entry = entry;
    // ReadAddress needs the address size and ReadImmediates the operand size, so both are settled
    // before either is called.
    SetSizes(inherited);
    if (lay.hasModrm && lay.mod != 3 && !ReadAddress()) return false;
    if (!CheckOperandForms(*entry)) return false;
    if (!ReadImmediates(*entry)) return false;
    // 3DNow! instructions put their real opcode in the trailing byte, so it can be checked only
    // after the address and immediate are read.
    if (out_.opcode == 0x0F0F && !IsValid3DNowSuffix(uint8_t(lay.immediate))) return false;
    return Finish();
  }

  // 0F 38 xx and 0F 3A xx: always a ModRM byte; the 0F 3A map ends in an 8-bit immediate.
  bool DecodeThreeByte(int map) {
    uint8_t op;
    if (!cursor_.Byte(&op)) return false;
    out_.opcode = uint16_t((map == 2 ? 0x3800 : 0x3A00) | op);
    // F3 wins over F2, and F2 over 66. In 66 F2 0F 38 F1 the index is 2, so F2 selects crc32 and
    // 66 remains an operand-size prefix, giving a 16-bit source.
    const int prefix = pre_.rep == 0xF3 ? 3 : pre_.rep == 0xF2 ? 2 : pre_.p66 ? 1 : 0;
    const Entry& entry = ThreeByteEntry(map, op, prefix);
    if (!entry.name || !ReadModrm()) return false;
    auto& lay = out_.layout;
    // 66 is an operand-size prefix for the general-register forms, else part of the opcode.
    const bool general = entry.op[0] == kGv || entry.op[0] == kGy || entry.op[0] == kMy ||
                         entry.op[0] == kEd || entry.op[0] == kEy;
    lay.mandatory66 = prefix == 1 && !general;
    lay.mandatoryF2 = prefix == 2;
    lay.mandatoryF3 = prefix == 3;
    lay.entry = &entry;
    SetSizes(0);
    if (lay.mod != 3 && !ReadAddress()) return false;
    if (!CheckOperandForms(entry) || !ReadImmediates(entry)) return false;
    return Finish();
  }

  // C4 and C5 (VEX) and 62 (EVEX) start a prefix in 64-bit mode; in 32-bit mode only when the
  // next byte would be a register form of LES, LDS or BOUND, which cannot exist.
  bool IsVexStart(uint8_t b) const {
    if (b != 0xC4 && b != 0xC5 && b != 0x62) return false;
    if (Is64()) return true;
    uint8_t next = 0;
    // Peeks through memory_ rather than the cursor, so the byte is still there for either decoding
    // path. C0 and above means mod is 3. An unreadable byte yields false, and the legacy path then
    // fails on the same byte.
    return memory_.Read(cursor_.Here(), &next, 1) && next >= 0xC0;
  }

  bool DecodeVex(uint8_t first) {
    // These prefixes are not allowed before VEX or EVEX, which carry the same information in their
    // own fields.
    if (pre_.p66 || pre_.rep || pre_.rex || pre_.lock) return false;
    uint8_t p0 = 0, p1 = 0, p2 = 0;
    if (!cursor_.Byte(&p0)) return false;
    int map = 1;
    uint8_t rxb = 0, w = 0, vvvv = 0, pp = 0, wide = 0;
    if (first == 0xC5) {
      // The register extension bits and vvvv are stored inverted. For p0 = 77, the complement is
      // 88, which gives rxb = 4, vvvv = 1, pp = 3 and wide = 1.
      rxb = uint8_t(((~p0) >> 5) & 4);
      vvvv = uint8_t(((~p0) >> 3) & 15);
      pp = p0 & 3;
      wide = (p0 >> 2) & 1;
    } else {
      if (!cursor_.Byte(&p1)) return false;
      if (first == 0x62 && (!cursor_.Byte(&p2) || (p1 & 4) == 0 || (p0 & 8) != 0)) return false;
      map = first == 0xC4 ? (p0 & 31) : (p0 & 7);
      const bool known =
          first == 0xC4 ? (map >= 1 && map <= 3) : (map >= 1 && map <= 6 && map != 4);
      if (!known) return false;
      rxb = uint8_t(((~p0) >> 5) & 7);
      w = p1 >> 7;
      vvvv = uint8_t(((~p1) >> 3) & 15);
      pp = p1 & 3;
      wide = (p1 >> 2) & 1;
    }
    // Rebuilds an equivalent REX byte so that ReadModrm, ReadAddress and SetSizes work unchanged.
    // W = 1 with no extension bits gives 48.
    pre_.rex = Is64() ? uint8_t(0x40 | (w << 3) | rxb) : 0;
    uint8_t op;
    if (!cursor_.Byte(&op)) return false;
    out_.opcode = uint16_t(map == 1   ? 0x0F00 | op
                           : map == 2 ? 0x3800 | op
                           : map == 3 ? 0x3A00 | op
                                      : (map << 8) | op);
    auto& lay = out_.layout;
    lay.vex = true;
    lay.vvvv = Is64() ? vvvv : vvvv & 7;
    SetSizes(0);
    if (w && Is64()) lay.operandSize = 8;
    const bool modrm = !(map == 1 && op == 0x77);  // vzeroupper and vzeroall have none
    if (modrm && !ReadModrm()) return false;
    if (modrm && lay.mod != 3 && !ReadAddress()) return false;
    // The ModRM reg field takes part in the name lookup, so the ModRM byte must be read first.
    lay.entry = &VexEntry(first == 0x62, map, op, pp, lay.reg & 7);
    // EVEX adds masks, broadcasts and 512-bit registers: its instructions keep their name alone.
    if (first != 0x62) {
      if (map == 1 && op == 0x77 && wide) lay.entry = &kVzeroall;
      VexOperandForm(map, op, pp, lay.reg & 7, lay.mod == 3, lay.vexForm);
      lay.vectorBytes = wide ? 32 : 16;
    }
    if (VexHasImmediate(map, op)) {
      immOffset_ = cursor_.pos();
      if (!cursor_.Signed(1, &lay.immediate)) return false;
      lay.immediateSize = 1;
      immSize_ = 1;
    }
    return Finish();
  }

  // Shared last step of the three decoding paths. It fixes the next address, which relative and
  // RIP-relative targets are measured from, and copies the prefixes into the layout. F2 or F3 is
  // reported as a repeat prefix only if it did not select the opcode.
  bool Finish() {
    auto& lay = out_.layout;
    if (cursor_.pos() > kMaxLength) return false;
    out_.next = out_.codeAddress + cursor_.pos();
    lay.prefixLock = pre_.lock;
    lay.segment = pre_.segment;
    lay.rex = pre_.rex;
    if (pre_.rep && !lay.mandatoryF2 && !lay.mandatoryF3) lay.prefixRep = pre_.rep;
    return true;
  }

  // Picks one of four row elements: none, 66, F2, F3. The prefix used is marked mandatory so that
  // SetSizes and Finish do not count it a second time as a size or repeat prefix.
  const Entry* SelectByPrefix(const Entry& entry) {
    const Entry* row = PrefixRow(entry.index);
    auto& lay = out_.layout;
    if (entry.attr & kRepAllowed) {  // chosen by F3 alone
      if (pre_.rep == 0xF3) {
        lay.mandatoryF3 = true;
        return &row[3];
      }
      return &row[0];
    }
    if (pre_.rep == 0xF3) {
      lay.mandatoryF3 = true;
      return &row[3];
    }
    if (pre_.rep == 0xF2) {
      lay.mandatoryF2 = true;
      return &row[2];
    }
    if (pre_.p66) {
      lay.mandatory66 = true;
      return &row[1];
    }
    return &row[0];
  }

  // REX.W outranks 66, and 66 outranks the 64-bit default. A kDefault64 instruction therefore has
  // size 8 in 64-bit mode, or 2 with a free 66.
  void SetSizes(uint16_t attr) {
    auto& lay = out_.layout;
    bool p66 = pre_.p66 && !lay.mandatory66;
    if (Is64()) {
      lay.addressSize = pre_.p67 ? 4 : 8;
      if (pre_.rex & 8)
        lay.operandSize = 8;
      else if (p66)
        lay.operandSize = 2;
      else
        lay.operandSize = (attr & kDefault64) ? 8 : 4;
    } else {
      lay.addressSize = pre_.p67 ? 2 : 4;
      lay.operandSize = p66 ? 2 : 4;
    }
  }

  bool ReadModrm() {
    uint8_t m;
    if (!cursor_.Byte(&m)) return false;
    auto& lay = out_.layout;
    out_.modrm = m;
    lay.hasModrm = true;
    lay.mod = m >> 6;
    // REX.R and REX.B become bit 3 of the register numbers. With REX 4C, ModRM C8 gives mod 3, reg
    // 1 + 8 = 9 and rm 0. Opcode lookups therefore mask reg with 7.
    lay.reg = ((m >> 3) & 7) | ((pre_.rex & 4) << 1);
    lay.rm = (m & 7) | ((pre_.rex & 1) << 3);
    return true;
  }

  bool ReadAddress() {
    auto& lay = out_.layout;
    if (lay.addressSize == 2) return ReadAddress16();
    int dispSize = lay.mod == 1 ? 1 : lay.mod == 2 ? 4 : 0;
    // The test ignores REX.B, so a base of r12 needs a SIB byte just as rsp does.
    if ((lay.rm & 7) == 4) {
      uint8_t sib;
      if (!cursor_.Byte(&sib)) return false;
      lay.hasSib = true;
      lay.scale = uint8_t(1 << (sib >> 6));
      int index = ((sib >> 3) & 7) | ((pre_.rex & 2) << 2);
      // Index 4 means no index, but the comparison includes REX.X, so r12 can still be an index.
      // SIB 24 without REX gives base 4 and no index, which is [rsp].
      if (index != 4) lay.index = int8_t(index);
      int base = (sib & 7) | ((pre_.rex & 1) << 3);
      if ((sib & 7) == 5 && lay.mod == 0)
        dispSize = 4;
      else
        lay.base = int8_t(base);
    } else if ((lay.rm & 7) == 5 && lay.mod == 0) {
      dispSize = 4;
      // The same encoding is a plain absolute address in 32-bit mode.
      lay.ripRelative = Is64();
    } else {
      lay.base = int8_t(lay.rm);
    }
    return ReadDisplacement(dispSize);
  }

  bool ReadAddress16() {
    auto& lay = out_.layout;
    int dispSize = lay.mod == 1 ? 1 : lay.mod == 2 ? 2 : 0;
    if (lay.mod == 0 && (lay.rm & 7) == 6)
      dispSize = 2;
    else
      lay.base16 = lay.rm & 7;
    return ReadDisplacement(dispSize);
  }

  bool ReadDisplacement(int size) {
    auto& lay = out_.layout;
    lay.displacementSize = uint8_t(size);
    // Kept relative to the start of the instruction, so AnalyseIndirect can report where the
    // pointer address is stored.
    dispOffset_ = cursor_.pos();
    return size == 0 || cursor_.Signed(size, &lay.displacement);
  }

  bool CheckOperandForms(const Entry& entry) {
    auto& lay = out_.layout;
    for (Operand op : entry.op) {
      if (IsMemoryOnly(op) && lay.mod == 3) return false;
      if (IsRegisterOnly(op) && lay.mod != 3) return false;
      if (op == kSw && (lay.reg & 7) >= 6) return false;
    }
    return true;
  }

  int ImmediateSize(Operand op) const {
    const auto& lay = out_.layout;
    switch (op) {
      case kIb:
      case kIbs:
      case kJb:
        return 1;
      case kIw:
        return 2;
      case kIz:
        // With REX.W this stays at 4 bytes and is sign-extended by the cursor; kIv below is the
        // operand kind that takes a full 8.
        return lay.operandSize == 2 ? 2 : 4;
      case kIv:
        return lay.operandSize;
      case kJz:
        return (!Is64() && lay.operandSize == 2) ? 2 : 4;
      case kOb:
      case kOv:
        return lay.addressSize;
      case kAp:
        return lay.operandSize == 2 ? 2 : 4;
      default:
        return 0;
    }
  }

  // Stores the first immediate and the second in separate fields, while immediateSize adds up
  // their bytes. immOffset_ and immSize_ describe the first alone: a far pointer with a 4-byte
  // offset has immediateSize 6 but immSize_ 4.
  bool ReadImmediates(const Entry& entry) {
    auto& lay = out_.layout;
    bool first = true;
    for (Operand op : entry.op) {
      int size = ImmediateSize(op);
      if (!size) continue;
      int64_t value;
      if (first) immOffset_ = cursor_.pos();
      if (!cursor_.Signed(size, &value)) return false;
      if (first) {
        lay.immediate = value;
        immSize_ = size;
      } else {
        lay.immediate2 = value;
      }
      lay.immediateSize = uint8_t(lay.immediateSize + size);
      first = false;
      if (op == kAp) {  // the selector follows the offset
        if (!cursor_.Signed(2, &lay.immediate2)) return false;
        lay.immediateSize = uint8_t(lay.immediateSize + 2);
      }
    }
    return true;
  }

  bool ReadCell(uint64_t cell, int size, uint64_t* value) const {
    // Starting from zero makes a 4-byte cell come out zero-extended.
    uint64_t v = 0;
    if (!memory_.Read(cell, &v, size)) return false;
    *value = v;
    return true;
  }

  void AnalyseBranch() {
    const auto& lay = out_.layout;
    uint16_t op = out_.opcode;
    bool rel8 = (op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3) || op == 0xEB;
    bool rel32 = op == 0xE8 || op == 0xE9 || (op >= 0x0F80 && op <= 0x0F8F);
    if (rel8 || rel32) {
      out_.isCall = op == 0xE8;
      out_.isJump = !out_.isCall;
      out_.relative = true;
      out_.operandAddress = out_.codeAddress + immOffset_;
      out_.operandSize = uint32_t(immSize_);
      // EB FE at 1000 has next = 1002 and immediate -2, so the target is 1000. A 2-byte
      // displacement also cuts the target to 16 bits.
      out_.target = Wrap(out_.next + uint64_t(lay.immediate), immSize_ == 2);
      out_.followable = !(op >= 0xE0 && op <= 0xE3);
    } else if (op == 0x9A || op == 0xEA) {
      out_.isCall = op == 0x9A;
      out_.isJump = !out_.isCall;
      out_.operandAddress = out_.codeAddress + immOffset_;
      out_.operandSize = uint32_t(immSize_);
      out_.target = Wrap(uint64_t(lay.immediate), immSize_ == 2);
    } else if (op == 0xFF && (lay.reg & 7) >= 2 && (lay.reg & 7) <= 5) {
      out_.isCall = (lay.reg & 7) <= 3;
      out_.isJump = !out_.isCall;
      AnalyseIndirect();
    }
    // A branch to the following instruction changes nothing about where execution goes, as in E8
    // 00 00 00 00, which code uses to obtain its own address. It stays a valid instruction but is
    // no longer reported as a branch.
    if ((out_.isCall || out_.isJump) && out_.target == out_.next) ClearBranch();
  }

  // Finds the target of FF /2 to /5 from a register, a fixed memory cell or a cell addressed
  // through a tracked register.
  void AnalyseIndirect() {
    const auto& lay = out_.layout;
    int cellSize = (Is64() && (lay.reg & 7) != 3 && (lay.reg & 7) != 5) ? 8 : 4;
    if (lay.mod == 3) {
      if (options_.registers) out_.target = options_.registers->value[lay.rm];
      return;
    }
    bool absolute = lay.base < 0 && lay.index < 0 && lay.base16 < 0 && lay.displacementSize == 4;
    uint64_t cell = 0;
    if (absolute || lay.ripRelative) {
      cell = lay.ripRelative ? out_.next + uint64_t(lay.displacement)
                             : Wrap(uint64_t(lay.displacement), false);
      out_.pointerCell = cell;
      out_.operandAddress = out_.codeAddress + dispOffset_;
      out_.operandSize = 4;
      if (options_.skipPointerCells) return;
      // An unreadable fixed cell makes the whole instruction invalid, although its other fields
      // stay filled in. The register-based case below is more lenient and just leaves the target
      // unset.
      out_.valid = ReadCell(cell, cellSize, &out_.target);
      out_.followable = out_.valid;
      return;
    }
    // [reg + disp] with a known register.
    if (options_.registers && lay.base >= 0 && lay.index < 0 && !lay.ripRelative) {
      uint64_t base = options_.registers->value[lay.base];
      // Zero stands for an unknown register value here, so no address is built from it.
      if (!base || options_.skipPointerCells) return;
      uint64_t target;
      if (ReadCell(Wrap(base + uint64_t(lay.displacement), false), cellSize, &target))
        out_.target = target;
    }
  }

  uint64_t Wrap(uint64_t value, bool to16) const {
    if (to16) return value & 0xFFFF;
    // Keeps 32-bit address arithmetic within 32 bits: 1000 minus 2000 becomes FFFFF000.
    return Is64() ? value : (value & 0xFFFFFFFF);
  }

  void ClearBranch() {
    out_.isCall = out_.isJump = out_.relative = out_.followable = false;
    out_.target = out_.operandAddress = out_.pointerCell = 0;
    out_.operandSize = 0;
  }

  const MemoryReader& memory_;
  Cursor cursor_;
  X86Mode mode_;
  // Held by reference, like memory_, so both must outlive the Decoder; DecodeInstruction ensures
  // this by using a temporary within one call.
  const DecodeOptions& options_;
  Prefixes pre_;
  DecodedInstruction out_;
  int dispOffset_ = 0, immOffset_ = 0, immSize_ = 0;
};

}  // namespace

DecodedInstruction DecodeInstruction(const MemoryReader& memory, uint64_t address, X86Mode mode,
                                     const DecodeOptions& options) {
  return Decoder(memory, address, mode, options).Run();
}

}  // namespace vt::crash
