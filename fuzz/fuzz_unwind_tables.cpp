// A module's unwind tables (.eh_frame_hdr, .eh_frame) as the stack walker reads them from the
// process's memory. The first 16 bytes are the thread's registers: the instruction's offset in
// the code (4 bytes; an odd one is taken as a return address), the stack pointer's offset in the
// input (4), the frame pointer (8). The rest lies at kTables: the search table at its start, the
// entries and the stack wherever its offsets say. Every address in the 4 GiB from kCode belongs
// to the module.
#include <cstdint>
#include <cstring>

#include "crash/core/unwind_tables.h"

namespace {

constexpr uint64_t kTables = 0x10000000, kCode = 0x20000000;

class InputImage : public vt::crash::MemoryImage {
 public:
  InputImage(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  vt::crash::X86Mode mode() const override { return vt::crash::X86Mode::Bits64; }
  bool Read(uint64_t address, void* out, size_t count) const override {
    if (address < kTables || address - kTables > size_ || count > size_ - (address - kTables))
      return false;
    if (count) std::memcpy(out, data_ + (address - kTables), count);
    return true;
  }
  bool RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const override {
    if (address < kTables || address - kTables >= size_) return false;
    *start = kTables;
    *end = kTables + size_;
    return true;
  }
  bool ModuleOf(uint64_t, vt::crash::ImageModule*) const override { return false; }
  uint64_t UnwindTableOf(uint64_t address) const override {
    return address - kCode < (uint64_t(1) << 32) ? kTables : 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint32_t pc = 0, sp = 0;
  uint64_t fp = 0;
  std::memcpy(&pc, data, 4);
  std::memcpy(&sp, data + 4, 4);
  std::memcpy(&fp, data + 8, 8);
  const InputImage image(data + 16, size - 16);
  vt::crash::UnwindRegisters registers;
  registers.Set(vt::crash::kUnwindReturn, kCode + pc);
  registers.Set(vt::crash::kUnwindRsp, kTables + sp);
  registers.Set(vt::crash::kUnwindRbp, fp);
  const uint64_t low = kTables, high = kTables + (size - 16);
  const vt::crash::UnwindResult result =
      vt::crash::UnwindByTables(image, registers, low, high, 64, (pc & 1) != 0);
  for (const vt::crash::UnwoundFrame& frame : result.frames)
    if (frame.slot < low || frame.slot >= high) __builtin_trap();  // a slot outside the stack
  return 0;
}
