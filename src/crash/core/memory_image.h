// The memory a stack walk reads: committed regions, the modules loaded in them, and reads that
// fail instead of faulting. The live process is one image; tests build synthetic ones.
#pragma once

#include <cstdint>
#include <string>

#include "crash/core/safe_read.h"
#include "crash/core/x86_instruction.h"

namespace vt::crash {

struct ImageModule {
  uint64_t handle = 0;   // load address; 0 for a fixed-address executable
  std::string fileName;  // without its path
  uint64_t imageStart = 0, imageEnd = 0;
  uint64_t codeStart = 0, codeEnd = 0;  // the executable part of the image
};

class MemoryImage : public MemoryReader {
 public:
  virtual X86Mode mode() const = 0;
  // The committed region [start, end) that holds the address; false when none does.
  virtual bool RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const = 0;
  // The module whose image holds the address; false when none does.
  virtual bool ModuleOf(uint64_t address, ImageModule* module) const = 0;
  // Where the search table of the unwind tables (.eh_frame_hdr) of the module that holds the
  // address lies; 0 when it has none, or the image knows of no tables.
  virtual uint64_t UnwindTableOf(uint64_t) const { return 0; }

  bool CodeRange(uint64_t address, uint64_t* start, uint64_t* end) const override;
  unsigned WordSize() const { return mode() == X86Mode::Bits64 ? 8 : 4; }
  // One stack slot, zero-extended; false when it cannot be read.
  bool ReadWord(uint64_t address, uint64_t* value) const;
};

// This process as it is now. Reads go through the readable ranges of one memory snapshot, so a
// thread that exits (and unmaps its stack) during a walk makes reads fail, never fault.
class ProcessImage : public MemoryImage {
 public:
  ProcessImage();
  X86Mode mode() const override { return X86Mode::Bits64; }
  bool Read(uint64_t address, void* out, size_t count) const override;
  bool RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const override;
  bool ModuleOf(uint64_t address, ImageModule* module) const override;
  uint64_t UnwindTableOf(uint64_t address) const override;

 private:
  MemorySnapshot snapshot_;
};

}  // namespace vt::crash
