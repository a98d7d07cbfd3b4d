// Small text helpers private to the decoder's text and listing units.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash::x86text {

// Lower-case hexadecimal, zero-padded to at least digits.
std::string Hex(uint64_t value, int digits = 1);
// A number as the instruction text writes it: 0-9 in decimal, else "$" and hexadecimal.
std::string Number(uint64_t value);
// Pads text with blanks to width, or adds one blank when it is already that long.
void PadTo(std::string& text, size_t width);

}  // namespace vt::crash::x86text
