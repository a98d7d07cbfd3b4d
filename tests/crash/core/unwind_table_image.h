// A memory image with one module's unwind tables laid out as a linker lays them (.eh_frame_hdr,
// one CIE, one FDE) around the rule instructions a test gives, a stack, and code they cover.
#pragma once

#include <cstring>
#include <vector>

#include "crash/core/memory_image.h"

namespace vt::crash {

class UnwindTableImage : public MemoryImage {
 public:
  static constexpr uint64_t kTables = 0x10000000, kCode = 0x20000000, kStack = 0x30000000;
  static constexpr uint64_t kCodeSize = 0x1000, kStackSize = 0x1000;

  // `rules` are the FDE's instructions; the CIE's say the frame address is rsp + 8 and the
  // return address lies just below it, as at a function's first instruction.
  explicit UnwindTableImage(const std::vector<uint8_t>& rules) : stack_(kStackSize) {
    const uint64_t cie = 0x40, fde = 0x80;
    // .eh_frame_hdr: version 1, its frame pointer pc-relative, the count and the table 4-byte.
    Bytes({1, 0x1b, 0x03, 0x3b});
    Word32(uint32_t(cie - 4));
    Word32(1);
    Word32(uint32_t(kCode - kTables));  // the one entry: the code's start and its FDE
    Word32(uint32_t(fde));
    tables_.resize(cie);
    Entry({0, 0, 0, 0, 1, 'z', 'R', 0, 1, 0x78, 16, 1, 0x1b, 0x0c, 7, 8, 0x90, 1});
    tables_.resize(fde);
    std::vector<uint8_t> body(4);
    const uint32_t back = uint32_t(fde + 4 - cie);
    std::memcpy(body.data(), &back, 4);
    const uint32_t start = uint32_t(kCode - (kTables + fde + 8));  // pc-relative to its field
    const uint32_t range = uint32_t(kCodeSize);
    body.resize(12);
    std::memcpy(body.data() + 4, &start, 4);
    std::memcpy(body.data() + 8, &range, 4);
    body.push_back(0);  // no augmentation data
    body.insert(body.end(), rules.begin(), rules.end());
    Entry(body);
    Word32(0);  // the terminator
    tables_.resize(tables_.size() + 64);
  }

  // Registers of a thread stopped at the code's start, its return address on the stack.
  UnwindRegisters StoppedAtStart(uint64_t returnAddress) {
    const uint64_t sp = kStack + kStackSize / 2;
    std::memcpy(stack_.data() + (sp - kStack), &returnAddress, 8);
    UnwindRegisters registers;
    registers.Set(kUnwindReturn, kCode);
    registers.Set(kUnwindRsp, sp);
    registers.Set(kUnwindRbp, 0);
    return registers;
  }

  X86Mode mode() const override { return X86Mode::Bits64; }
  bool Read(uint64_t address, void* out, size_t count) const override {
    for (const auto& [start, bytes] : {Area{kTables, &tables_}, Area{kStack, &stack_}})
      if (address >= start && address - start <= bytes->size() &&
          count <= bytes->size() - (address - start)) {
        if (count) std::memcpy(out, bytes->data() + (address - start), count);
        return true;
      }
    return false;
  }
  bool RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const override {
    for (const auto& [from, bytes] : {Area{kTables, &tables_}, Area{kStack, &stack_}})
      if (address >= from && address - from < bytes->size()) {
        *start = from;
        *end = from + bytes->size();
        return true;
      }
    return false;
  }
  bool ModuleOf(uint64_t, ImageModule*) const override { return false; }
  uint64_t UnwindTableOf(uint64_t address) const override {
    return address >= kCode && address < kCode + kCodeSize ? kTables : 0;
  }

 private:
  struct Area {
    uint64_t start;
    const std::vector<uint8_t>* bytes;
  };
  void Bytes(const std::vector<uint8_t>& bytes) {
    tables_.insert(tables_.end(), bytes.begin(), bytes.end());
  }
  void Word32(uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    Bytes({bytes, bytes + 4});
  }
  // A length, then the body padded with nops to 8 bytes as a linker pads it.
  void Entry(std::vector<uint8_t> body) {
    while ((body.size() + 4) % 8) body.push_back(0);
    Word32(uint32_t(body.size()));
    Bytes(body);
  }

  std::vector<uint8_t> tables_, stack_;
};

}  // namespace vt::crash
