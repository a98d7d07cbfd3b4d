// Shared between the decoder's units: the register tracker.
#pragma once

#include "crash/core/x86_instruction.h"

namespace vt::crash {

// Applies the register writes of a valid instruction to the tracked state.
void TrackRegisters(const DecodedInstruction& instruction, RegisterState& state);

}  // namespace vt::crash
