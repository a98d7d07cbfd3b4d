/*
 * Walks a call stack outwards by interpreting the .eh_frame rules of each module. UnwindByTables
 * holds the current registers and calls StepOut once per frame; that finds the entry covering the
 * code address through the module's index, runs the common entry's instructions and then the
 * function's own to get a rule per register, computes the frame address and from it the caller's
 * registers. Entries are read through a Cursor whose failure flag stays set, so several fields can
 * be read before ok() is checked once. The rule and expression loops poll the cancel flag, and a
 * failed step keeps the frames already found.
 */
#include "crash/core/unwind_tables.h"

#include <cstdint>
#include <string>

namespace vt::crash {

// Named apart: the library is compiled in unity batches with the decoder's own cursor.
namespace unwind_tables {

// Reads the tables' fields in order, never past `end` (the entry's or the expression's); any
// failed read marks the cursor bad. Every field may be hostile: a length or skip that runs past
// the end, or wraps, fails instead of moving the cursor back.
class Cursor {
 public:
  Cursor(const MemoryImage& image, uint64_t at, uint64_t end = ~uint64_t(0))
      : image_(image), at_(at), end_(end) {
    if (at > end) ok_ = false;
  }
  uint64_t at() const { return at_; }
  // Zero once the cursor is bad, so that the size checks against it refuse any later read or
  // non-empty skip.
  uint64_t left() const { return ok_ ? end_ - at_ : 0; }
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  void Skip(uint64_t count) {
    if (count > left()) ok_ = false;
    if (ok_) at_ += count;
  }
  // Narrows the cursor to the entry it has just read the length of.
  void Limit(uint64_t end) {
    if (end < at_ || end > end_) ok_ = false;
    if (ok_) end_ = end;
  }
  void Seek(uint64_t at) {
    if (at < at_ || at > end_) ok_ = false;  // only forwards, within the entry
    if (ok_) at_ = at;
  }

  // The size is compared with left() and not added to the position, which could wrap. The position
  // moves only after a full read.
  template <typename T>
  T Fixed() {
    T value{};
    if (sizeof value > left() || !image_.Read(at_, &value, sizeof value)) ok_ = false;
    if (ok_) at_ += sizeof value;
    return value;
  }
  // Seven bits a byte, lowest first, going on while the top bit is set: 0x90 0x01 gives 0x10 + (1
  // << 7) = 144. Bits beyond bit 63 are dropped, and a field still going on at its twelfth byte
  // fails the cursor.
  uint64_t Uleb() {
    uint64_t value = 0;
    for (int shift = 0; ok_; shift += 7) {
      const uint8_t byte = Fixed<uint8_t>();
      if (shift < 64) value |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
      if (shift > 70) ok_ = false;
    }
    return value;
  }
  // An unsigned field that the rules take as a signed quantity: one beyond int64_t fails.
  int64_t UlebSigned() {
    const uint64_t value = Uleb();
    if (value > uint64_t(INT64_MAX)) ok_ = false;
    return ok_ ? int64_t(value) : 0;
  }
  // The same packing, but bit 6 of the last byte is the sign and fills the bits above: 0x78 gives
  // 120 with all bits from 7 up set, which is -8. Once 64 bits have been read there is nothing
  // left to fill.
  int64_t Sleb() {
    uint64_t value = 0;
    int shift = 0;
    uint8_t byte = 0;
    do {
      byte = Fixed<uint8_t>();
      if (shift < 64) value |= uint64_t(byte & 0x7f) << shift;
      shift += 7;
      if (shift > 77) ok_ = false;
    } while (ok_ && (byte & 0x80));
    if (shift < 64 && (byte & 0x40)) value |= ~uint64_t(0) << shift;
    return int64_t(value);
  }
  // A factored offset (a field times the entry's data alignment); one that overflows fails.
  int64_t Scaled(int64_t field, int64_t align) {
    int64_t product = 0;
    if (__builtin_mul_overflow(field, align, &product)) ok_ = false;
    return ok_ ? product : 0;
  }
  // A pointer in the tables' encoding; `dataBase` is what data-relative values count from.
  uint64_t Encoded(uint8_t encoding, uint64_t dataBase = 0) {
    if (encoding == 0xff) return 0;  // omitted
    // Kept before the read moves on, since values of kind 0x10 count from the address of their own
    // field: encoding 0x1b at 0x5000 holding -0x100 gives 0x4f00.
    const uint64_t field = at_;
    uint64_t value = 0;
    switch (encoding & 0x0f) {
      case 0x00:
        value = Fixed<uint64_t>();
        break;
      case 0x01:
        value = Uleb();
        break;
      case 0x02:
        value = Fixed<uint16_t>();
        break;
      case 0x03:
        value = Fixed<uint32_t>();
        break;
      case 0x04:
        value = Fixed<uint64_t>();
        break;
      case 0x09:
        value = uint64_t(Sleb());
        break;
      case 0x0a:
        value = uint64_t(int64_t(Fixed<int16_t>()));
        break;
      case 0x0b:
        value = uint64_t(int64_t(Fixed<int32_t>()));
        break;
      case 0x0c:
        value = Fixed<uint64_t>();
        break;
      default:
        ok_ = false;
        return 0;
    }
    switch (encoding & 0x70) {
      case 0x00:
        break;
      case 0x10:
        value += field;
        break;
      case 0x30:
        value += dataBase;
        break;
      default:
        ok_ = false;
        return 0;
    }
    if (encoding & 0x80) {  // the value is where the pointer lies
      uint64_t target = 0;
      if (!ok_ || !image_.Read(value, &target, 8)) ok_ = false;
      value = target;
    }
    return value;
  }

 private:
  const MemoryImage& image_;
  uint64_t at_, end_;
  bool ok_ = true;
};

// How a caller's register is recovered: unchanged, lost, from the frame address plus an offset,
// from another register, or from an expression. kOffset and kExpression give the address where the
// value was saved; the two Val forms give the value itself.
enum class Rule : uint8_t {
  kSame,
  kUndefined,
  kOffset,
  kValOffset,
  kRegister,
  kExpression,
  kValExpression
};

struct RegisterRule {
  Rule rule = Rule::kSame;
  int64_t offset = 0;   // from the frame address
  uint64_t number = 0;  // the register it is kept in, or where its expression starts
  uint64_t length = 0;  // of the expression
};

// One row of the table: how to get the frame address, from a register plus offset or from an
// expression as cfaByExpression selects, and a rule per register. Rows are copied whole when
// instructions save or restore the state.
struct FrameRules {
  bool cfaByExpression = false;
  uint64_t cfaRegister = kUnwindRsp;
  int64_t cfaOffset = 0;
  uint64_t cfaExpression = 0, cfaExpressionLength = 0;
  RegisterRule registers[UnwindRegisters::kCount];
};

// What function entries share by pointing back to it: the factors that scale advances and offsets,
// the pointer encoding, and the first instructions to run, in [instructions, end).
struct CommonEntry {
  uint64_t codeAlign = 1;
  int64_t dataAlign = 1;
  uint64_t returnRegister = kUnwindReturn;
  uint8_t pointerEncoding = 0;
  bool augmented = false, signalFrame = false;
  uint64_t instructions = 0, end = 0;
};

// Reads an entry's length and narrows the cursor to the entry: false for the terminator, or a
// length that runs past the memory region (the section) holding it.
bool EnterEntry(const MemoryImage& image, Cursor& cursor, uint64_t* end) {
  const uint64_t start = cursor.at();
  uint64_t length = cursor.Fixed<uint32_t>();
  // A first word of 0xffffffff announces that the real length follows in 8 bytes. Either way the
  // length counts from behind the length field, so the end is taken from the cursor's position and
  // not from `start`.
  if (length == 0xffffffff) length = cursor.Fixed<uint64_t>();
  uint64_t regionStart = 0, regionEnd = 0;
  // The order matters: the position is compared with the region's end before the subtraction,
  // which could wrap otherwise. Zero is the terminator, and a length over 1 GiB is refused.
  if (!cursor.ok() || length == 0 || length > (uint64_t(1) << 30) ||
      !image.RegionOf(start, &regionStart, &regionEnd) || cursor.at() > regionEnd ||
      length > regionEnd - cursor.at())
    return false;
  *end = cursor.at() + length;
  cursor.Limit(*end);
  return cursor.ok();
}

bool ReadCommonEntry(const MemoryImage& image, uint64_t at, CommonEntry* cie) {
  Cursor cursor(image, at);
  // A zero here marks a common entry; a function entry has a non-zero distance in the same place.
  if (!EnterEntry(image, cursor, &cie->end) || cursor.Fixed<uint32_t>() != 0) return false;
  const uint8_t version = cursor.Fixed<uint8_t>();
  std::string augmentation;
  for (char c; cursor.ok() && (c = char(cursor.Fixed<uint8_t>())) != 0;) {
    augmentation += c;
    if (augmentation.size() > 16) return false;
  }
  if (version >= 4) cursor.Skip(2);  // address and segment sizes
  cie->codeAlign = cursor.Uleb();
  cie->dataAlign = cursor.Sleb();
  cie->returnRegister = version == 1 ? cursor.Fixed<uint8_t>() : cursor.Uleb();
  if (!augmentation.empty() && augmentation[0] == 'z') {
    cie->augmented = true;
    const uint64_t length = cursor.Uleb();
    if (length > cursor.left()) return false;
    // Noted before the letters are parsed, so that the data of unknown letters can be stepped
    // over. Seek fails if the known ones have read past it.
    const uint64_t after = cursor.at() + length;
    for (char c : augmentation.substr(1)) {
      if (c == 'R') {
        cie->pointerEncoding = cursor.Fixed<uint8_t>();
      } else if (c == 'P') {
        // The field is read just to get past it; masking the top bit spares the fetch of the
        // pointer's target.
        cursor.Encoded(cursor.Fixed<uint8_t>() & 0x7f);  // the personality: not needed
      } else if (c == 'L') {
        cursor.Fixed<uint8_t>();
      } else if (c == 'S') {
        cie->signalFrame = true;
      } else if (c != 'B') {
        break;  // unknown: the length says where the data ends
      }
    }
    cursor.Seek(after);
  } else if (!augmentation.empty() && augmentation != "eh") {
    return false;
  }
  cie->instructions = cursor.at();
  return cursor.ok() && cie->returnRegister < UnwindRegisters::kCount && cie->codeAlign != 0;
}

struct FrameEntry {
  CommonEntry cie;
  uint64_t start = 0, instructions = 0, end = 0;
};

// The entry of the search table of the module (.eh_frame_hdr) that covers `pc`.
bool FindFrameEntry(const MemoryImage& image, uint64_t index, uint64_t pc, FrameEntry* fde) {
  Cursor header(image, index);
  const uint8_t version = header.Fixed<uint8_t>();
  const uint8_t frameEncoding = header.Fixed<uint8_t>();
  const uint8_t countEncoding = header.Fixed<uint8_t>();
  const uint8_t tableEncoding = header.Fixed<uint8_t>();
  header.Encoded(frameEncoding, index);
  const uint64_t count = header.Encoded(countEncoding, index);
  // Every linker writes the table as pairs of 4-byte offsets from the index.
  if (!header.ok() || version != 1 || tableEncoding != 0x3b || count == 0 ||
      count > (uint64_t(1) << 24))
    return false;
  const uint64_t table = header.at();
  uint64_t low = 0, high = count;  // the last entry starting at or below pc
  // Halves [low, high) until one entry is left: with 4 entries, middle is 2, then 1 or 3. Entry 0
  // is never compared in the loop, so the check after it makes sure that the chosen entry does
  // start at or below pc. The limit on count keeps this to 24 reads.
  while (high - low > 1) {
    const uint64_t middle = (low + high) / 2;
    int32_t start = 0;
    if (!image.Read(table + middle * 8, &start, 4)) return false;
    (index + uint64_t(int64_t(start)) <= pc ? low : high) = middle;
  }
  int32_t pair[2] = {};
  if (!image.Read(table + low * 8, pair, 8) || index + uint64_t(int64_t(pair[0])) > pc)
    return false;
  const uint64_t at = index + uint64_t(int64_t(pair[1]));
  Cursor cursor(image, at);
  if (!EnterEntry(image, cursor, &fde->end)) return false;
  // The back distance counts from its own field, so that address is kept: a field at 0x1020
  // holding 0x20 leads to a common entry at 0x1000. Zero would mean that the index led to a common
  // entry itself.
  const uint64_t pointerField = cursor.at();
  const uint32_t back = cursor.Fixed<uint32_t>();
  if (!cursor.ok() || back == 0 || !ReadCommonEntry(image, pointerField - back, &fde->cie))
    return false;
  fde->start = cursor.Encoded(fde->cie.pointerEncoding);
  // A size counts from no base, so just the number format is kept of the encoding: 0x1b becomes
  // 0x0b.
  const uint64_t range = cursor.Encoded(fde->cie.pointerEncoding & 0x0f);
  if (fde->cie.augmented) cursor.Skip(cursor.Uleb());
  fde->instructions = cursor.at();
  // The search finds the nearest start at or below pc, which may belong to a function that ends
  // before it; the range test refuses a pc in such a gap. Subtracting first avoids a wrap of start
  // + range.
  return cursor.ok() && pc >= fde->start && pc - fde->start < range && fde->end > fde->instructions;
}

bool Cancelled(const std::atomic<uint8_t>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed) != 0;
}

// Runs the rule instructions in [from, end) up to the code address `pc`. Every instruction
// reads at least one byte of the entry, so the entry's length bounds the loop.
bool RunRules(const MemoryImage& image, const CommonEntry& cie, uint64_t from, uint64_t end,
              uint64_t location, uint64_t pc, const FrameRules& initial, FrameRules* rules,
              const std::atomic<uint8_t>* cancel) {
  // Rows put aside by 0x0a for 0x0b to bring back, last in, first out.
  std::vector<FrameRules> saved;
  Cursor cursor(image, from, end);
  RegisterRule ignored;  // the rules of registers no frame address depends on
  auto reg = [&](uint64_t number) -> RegisterRule* {
    return number < UnwindRegisters::kCount ? &rules->registers[number] : &ignored;
  };
  auto restore = [&](uint64_t number) {
    return number < UnwindRegisters::kCount ? initial.registers[number] : RegisterRule{};
  };
  auto offsetRule = [](Rule rule, int64_t offset) { return RegisterRule{rule, offset, 0, 0}; };
  while (cursor.ok() && cursor.at() < end) {
    if (Cancelled(cancel)) return false;
    const uint8_t op = cursor.Fixed<uint8_t>();
    const uint8_t low = op & 0x3f;
    uint64_t advance = 0;
    // The top two bits choose the compact forms, whose operand is in the low six. With a data
    // alignment of -8, 0x0c 0x07 0x08 sets the frame address to register 7 plus 8, and 0x90 0x01
    // says that register 16 lies at the frame address plus 1 * -8. An advance goes on to the
    // location check at the end of the loop; instructions that just change rules continue with the
    // next one.
    switch (op >> 6) {
      case 1:
        advance = low;
        break;
      case 2:
        *reg(low) = offsetRule(Rule::kOffset, cursor.Scaled(cursor.UlebSigned(), cie.dataAlign));
        continue;
      case 3:
        *reg(low) = restore(low);
        continue;
      default:
        break;
    }
    if (op >> 6 == 0) {
      switch (op) {
        case 0x00:
          continue;  // nop
        case 0x01:
          location = cursor.Encoded(cie.pointerEncoding);
          // A row applies from its location up to the next one, so once location passes pc the
          // rules so far are the answer.
          if (location > pc) return cursor.ok();
          continue;
        case 0x02:
          advance = cursor.Fixed<uint8_t>();
          break;
        case 0x03:
          advance = cursor.Fixed<uint16_t>();
          break;
        case 0x04:
          advance = cursor.Fixed<uint32_t>();
          break;
        case 0x05: {
          // The register comes first in the entry, so it is read in a statement of its own; inside
          // the assignment the offset could be read before it.
          const uint64_t r = cursor.Uleb();
          *reg(r) = offsetRule(Rule::kOffset, cursor.Scaled(cursor.UlebSigned(), cie.dataAlign));
          continue;
        }
        case 0x06: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = restore(r);
          continue;
        }
        case 0x07:
          *reg(cursor.Uleb()) = {Rule::kUndefined, 0, 0, 0};
          continue;
        case 0x08:
          *reg(cursor.Uleb()) = {Rule::kSame, 0, 0, 0};
          continue;
        case 0x09: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = {Rule::kRegister, 0, cursor.Uleb(), 0};
          continue;
        }
        case 0x0a:
          if (saved.size() > 64) return false;
          saved.push_back(*rules);
          continue;
        case 0x0b:
          if (saved.empty()) return false;
          *rules = saved.back();
          saved.pop_back();
          continue;
        case 0x0c:
          rules->cfaByExpression = false;
          rules->cfaRegister = cursor.Uleb();
          rules->cfaOffset = cursor.UlebSigned();
          continue;
        case 0x0d:
          // The offset stays: after "push rbp; mov rbp, rsp" the frame address goes from register
          // 7 plus 16 to register 6 plus 16.
          rules->cfaByExpression = false;
          rules->cfaRegister = cursor.Uleb();
          continue;
        case 0x0e:
          rules->cfaOffset = cursor.UlebSigned();
          continue;
        case 0x0f:
          rules->cfaByExpression = true;
          rules->cfaExpressionLength = cursor.Uleb();
          // Just the place is noted here; StepOut evaluates the expression once the final row is
          // known and the register values are at hand.
          rules->cfaExpression = cursor.at();
          cursor.Skip(rules->cfaExpressionLength);
          continue;
        case 0x10:
        case 0x16: {
          const uint64_t r = cursor.Uleb();
          const uint64_t length = cursor.Uleb();
          *reg(r) = {op == 0x10 ? Rule::kExpression : Rule::kValExpression, 0, cursor.at(), length};
          cursor.Skip(length);
          continue;
        }
        case 0x11: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = offsetRule(Rule::kOffset, cursor.Scaled(cursor.Sleb(), cie.dataAlign));
          continue;
        }
        case 0x12:
          rules->cfaByExpression = false;
          rules->cfaRegister = cursor.Uleb();
          rules->cfaOffset = cursor.Scaled(cursor.Sleb(), cie.dataAlign);
          continue;
        case 0x13:
          rules->cfaOffset = cursor.Scaled(cursor.Sleb(), cie.dataAlign);
          continue;
        case 0x14: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = offsetRule(Rule::kValOffset, cursor.Scaled(cursor.UlebSigned(), cie.dataAlign));
          continue;
        }
        case 0x15: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = offsetRule(Rule::kValOffset, cursor.Scaled(cursor.Sleb(), cie.dataAlign));
          continue;
        }
        case 0x2e:
          cursor.Uleb();
          continue;  // the size of pushed arguments
        case 0x2f: {
          const uint64_t r = cursor.Uleb();
          *reg(r) = offsetRule(Rule::kOffset, cursor.Scaled(-cursor.UlebSigned(), cie.dataAlign));
          continue;
        }
        default:
          return false;
      }
    }
    // An advance past the end of the address space lies past any pc.
    uint64_t step = 0;
    // A pc equal to the new location still takes the instructions that follow: with a code
    // alignment of 1, an advance of 4 from 0x1000 ends the run for pc 0x1003 but not for 0x1004.
    if (__builtin_mul_overflow(advance, cie.codeAlign, &step) ||
        __builtin_add_overflow(location, step, &location) || location > pc)
      return cursor.ok();
  }
  return cursor.ok();
}

// A location expression of the tables, with `push` on the stack first when it is one. Every
// operation reads at least one byte of the expression, so its length bounds the loop.
bool Evaluate(const MemoryImage& image, uint64_t from, uint64_t length,
              const UnwindRegisters& registers, const uint64_t* push, uint64_t* result,
              const std::atomic<uint8_t>* cancel) {
  uint64_t stack[64];
  int depth = 0;
  if (push) stack[depth++] = *push;
  if (length > ~from) return false;
  const uint64_t end = from + length;
  Cursor cursor(image, from, end);
  auto pop = [&](uint64_t* value) {
    if (depth == 0) return false;
    *value = stack[--depth];
    return true;
  };
  // For example 0x77 0x08, 0x80 0x00, 0x3f, 0x1a, 0x3b, 0x2a, 0x33, 0x24, 0x22 takes register 7
  // plus 8 and adds 8 more when the low four bits of register 16 are at least 11. With 0x7000 and
  // 0x40102c: 0x7008 is pushed, 12 >= 11 gives 1, shifted left by 3 that is 8, and the sum is
  // 0x7010.
  while (cursor.ok() && cursor.at() < end) {
    // An operation adds at most one value, so this check before each one keeps the writes below
    // inside the 64 slots.
    if (depth >= 63 || Cancelled(cancel)) return false;
    const uint8_t op = cursor.Fixed<uint8_t>();
    uint64_t a = 0, b = 0;
    if (op >= 0x30 && op <= 0x4f) {  // lit0..31
      stack[depth++] = op - 0x30;
    } else if (op >= 0x70 && op <= 0x8f) {  // breg0..31
      const int r = op - 0x70;
      const int64_t offset = cursor.Sleb();
      if (r >= UnwindRegisters::kCount || !registers.known[r]) return false;
      stack[depth++] = registers.value[r] + offset;
    } else if (op == 0x06) {  // deref
      if (!pop(&a) || !image.Read(a, &b, 8)) return false;
      stack[depth++] = b;
    } else if (op == 0x08 || op == 0x09) {
      stack[depth++] =
          op == 0x08 ? cursor.Fixed<uint8_t>() : uint64_t(int64_t(cursor.Fixed<int8_t>()));
    } else if (op == 0x0a || op == 0x0b) {
      stack[depth++] =
          op == 0x0a ? cursor.Fixed<uint16_t>() : uint64_t(int64_t(cursor.Fixed<int16_t>()));
    } else if (op == 0x0c || op == 0x0d) {
      stack[depth++] =
          op == 0x0c ? cursor.Fixed<uint32_t>() : uint64_t(int64_t(cursor.Fixed<int32_t>()));
    } else if (op == 0x0e || op == 0x0f) {
      stack[depth++] = cursor.Fixed<uint64_t>();
    } else if (op == 0x10) {
      stack[depth++] = cursor.Uleb();
    } else if (op == 0x11) {
      stack[depth++] = uint64_t(cursor.Sleb());
    } else if (op == 0x12) {  // dup
      if (depth == 0) return false;
      stack[depth] = stack[depth - 1];
      ++depth;
    } else if (op == 0x13) {  // drop
      if (!pop(&a)) return false;
    } else if (op == 0x16) {  // swap
      if (depth < 2) return false;
      std::swap(stack[depth - 1], stack[depth - 2]);
    } else if (op == 0x23) {  // plus_uconst
      if (!pop(&a)) return false;
      stack[depth++] = a + cursor.Uleb();
    } else if (op == 0x1f || op == 0x20) {  // neg, not
      if (!pop(&a)) return false;
      stack[depth++] = op == 0x1f ? 0 - a : ~a;
    } else if ((op >= 0x1a && op <= 0x1e && op != 0x1b && op != 0x1d) || op == 0x21 || op == 0x22 ||
               (op >= 0x24 && op <= 0x27) || (op >= 0x29 && op <= 0x2e)) {
      // The right operand is on top, so b comes off first: 10, then 3, then 0x1c leaves 7.
      if (!pop(&b) || !pop(&a)) return false;
      uint64_t value = 0;
      switch (op) {
        case 0x1a:
          value = a & b;
          break;
        case 0x1c:
          value = a - b;
          break;
        case 0x1e:
          value = a * b;
          break;
        case 0x21:
          value = a | b;
          break;
        case 0x22:
          value = a + b;
          break;
        case 0x24:
          // Shifting a 64-bit value by 64 or more is undefined in C++, so such counts give 0.
          value = b < 64 ? a << b : 0;
          break;
        case 0x25:
          value = b < 64 ? a >> b : 0;
          break;
        case 0x26:
          value = b < 64 ? uint64_t(int64_t(a) >> b) : 0;
          break;
        case 0x27:
          value = a ^ b;
          break;
        case 0x29:
          value = a == b;
          break;
        case 0x2a:
          value = int64_t(a) >= int64_t(b);
          break;
        case 0x2b:
          value = int64_t(a) > int64_t(b);
          break;
        case 0x2c:
          value = int64_t(a) <= int64_t(b);
          break;
        case 0x2d:
          value = int64_t(a) < int64_t(b);
          break;
        case 0x2e:
          value = a != b;
          break;
      }
      stack[depth++] = value;
    } else {
      return false;  // nothing an unwind table of this machine needs
    }
  }
  return cursor.ok() && depth > 0 && (*result = stack[depth - 1], true);
}

// One step outwards: the caller's registers, and where its return address came from.
enum class Step { kDone, kOutermost, kFailed };

// The frame is looked up by `lookup`, which may be one below the instruction pointer, while the
// rules work with the register values themselves. `*registers` is written at the very end, so a
// failed step leaves it as it was.
Step StepOut(const MemoryImage& image, uint64_t lookup, UnwindRegisters* registers, uint64_t* slot,
             bool* signalFrame, const std::atomic<uint8_t>* cancel) {
  const uint64_t index = image.UnwindTableOf(lookup);
  FrameEntry fde;
  if (!index || !FindFrameEntry(image, index, lookup, &fde)) return Step::kFailed;
  FrameRules initial;
  // Location and pc are both 0, so the common instructions run to their end unless one advances.
  // The row they give is the starting point of the function's own run, and `initial` stays
  // unchanged for the instructions that restore a register to it.
  if (!RunRules(image, fde.cie, fde.cie.instructions, fde.cie.end, 0, 0, FrameRules(), &initial,
                cancel))
    return Step::kFailed;
  FrameRules rules = initial;
  if (!RunRules(image, fde.cie, fde.instructions, fde.end, fde.start, lookup, initial, &rules,
                cancel))
    return Step::kFailed;
  // Rules refer to the inner frame's values, so they are read from this copy while `after` is
  // filled; otherwise a register already replaced would spoil a later rule.
  const UnwindRegisters before = *registers;
  uint64_t cfa = 0;
  if (rules.cfaByExpression) {
    if (!Evaluate(image, rules.cfaExpression, rules.cfaExpressionLength, before, nullptr, &cfa,
                  cancel))
      return Step::kFailed;
  } else {
    if (rules.cfaRegister >= UnwindRegisters::kCount || !before.known[rules.cfaRegister])
      return Step::kFailed;
    cfa = before.value[rules.cfaRegister] + rules.cfaOffset;
  }
  UnwindRegisters after = before;
  // The return address has to be found anew by a rule; the inner frame's pc must not pass for it.
  after.known[kUnwindReturn] = false;
  *slot = 0;
  for (int r = 0; r < UnwindRegisters::kCount; ++r) {
    const RegisterRule& rule = rules.registers[r];
    const int target = r == int(fde.cie.returnRegister) ? int(kUnwindReturn) : r;
    uint64_t address = 0, value = 0;
    switch (rule.rule) {
      case Rule::kSame:
        // Other registers keep their values by default; a return address without a rule means
        // there is no caller, which ends in kOutermost.
        if (target == kUnwindReturn) after.known[target] = false;
        continue;
      case Rule::kUndefined:
        after.known[target] = false;
        continue;
      case Rule::kOffset:
        address = cfa + rule.offset;
        break;
      case Rule::kValOffset:
        after.Set(target, cfa + rule.offset);
        continue;
      case Rule::kRegister:
        if (rule.number >= UnwindRegisters::kCount || !before.known[rule.number])
          after.known[target] = false;
        else
          after.Set(target, before.value[rule.number]);
        continue;
      case Rule::kExpression:
        // The expression starts with the frame address on its stack and yields where the value was
        // saved, which is read below.
        if (!Evaluate(image, rule.number, rule.length, before, &cfa, &address, cancel))
          return Step::kFailed;
        break;
      case Rule::kValExpression:
        if (!Evaluate(image, rule.number, rule.length, before, &cfa, &value, cancel))
          return Step::kFailed;
        after.Set(target, value);
        continue;
    }
    if (!image.Read(address, &value, 8)) return Step::kFailed;
    after.Set(target, value);
    if (target == kUnwindReturn) *slot = address;
  }
  // Set last, over any rule for register 7: the caller's stack pointer is the frame address.
  after.Set(kUnwindRsp, cfa);
  *signalFrame = fde.cie.signalFrame;
  *registers = after;
  return after.known[kUnwindReturn] && after.value[kUnwindReturn] != 0 ? Step::kDone
                                                                       : Step::kOutermost;
}

}  // namespace unwind_tables

using namespace unwind_tables;

UnwindResult UnwindByTables(const MemoryImage& image, const UnwindRegisters& registers,
                            uint64_t low, uint64_t high, size_t limit, bool startsAtReturn,
                            const std::atomic<uint8_t>* cancel) {
  UnwindResult result;
  result.last = registers;
  if (!registers.known[kUnwindReturn] || !registers.known[kUnwindRsp]) return result;
  UnwindRegisters current = registers;
  // The innermost frame is at its instruction; a caller at the call before its return address,
  // unless the frame it comes from was interrupted by a signal there.
  bool atInstruction = !startsAtReturn;
  while (result.frames.size() < limit && !Cancelled(cancel)) {
    const uint64_t pc = current.value[kUnwindReturn];
    const uint64_t sp = current.value[kUnwindRsp];
    UnwindRegisters next = current;
    uint64_t slot = 0;
    bool signalFrame = false;
    // A call can be the last instruction of its function. If it returns to 0x2000, that address
    // may already belong to the next function, while 0x1fff still lies in the caller.
    const Step step =
        StepOut(image, atInstruction ? pc : pc - 1, &next, &slot, &signalFrame, cancel);
    if (step == Step::kFailed) break;
    if (step == Step::kOutermost) {
      result.complete = true;
      break;
    }
    // Outwards only, and within the stack: anything else is a damaged stack or table.
    const uint64_t cfa = next.value[kUnwindRsp];
    // The frame address must rise with each step, so a table that leads in circles cannot keep the
    // walk going. It may equal `high`, as when the return address lies in the last 8 bytes below
    // it.
    if (cfa <= sp || cfa > high || slot < low || slot >= high) break;
    result.frames.push_back({slot, next.value[kUnwindReturn], signalFrame});
    current = next;
    result.last = current;
    // Stepping out of a signal frame gives the interrupted instruction, which is looked up as it
    // stands; other frames give a return address.
    atInstruction = signalFrame;
  }
  return result;
}

}  // namespace vt::crash
