// The instruction text: "address   mnemonic operands  ; comment".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "crash/core/x86_instruction.h"

namespace vt::crash {

struct TextOptions {
  // A label for a branch target (a listing's "loc_..."); empty: the target's address is written.
  std::function<std::string(uint64_t)> label;
  // The symbol name of an address, written as a comment behind branches; empty when none.
  std::function<std::string(uint64_t)> symbol;
  // Decode indirect branches without reading their pointer cells.
  bool skipPointerCells = false;
};

// The text of a decoded instruction (valid or not) with its address in front.
std::string FormatInstruction(const MemoryReader& memory, const DecodedInstruction& instruction,
                              const TextOptions& options = {});

// Decodes one instruction and writes its text. Bytes that do not decode give a "db" line; the
// returned record then is invalid and its next address is the following byte.
DecodedInstruction DisassembleInstruction(const MemoryReader& memory, uint64_t address,
                                          X86Mode mode, std::string& text,
                                          RegisterState* state = nullptr,
                                          const TextOptions& options = {});

}  // namespace vt::crash
