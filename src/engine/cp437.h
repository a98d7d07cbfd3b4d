// Code page 437: the code page in which DOS and Windows write FAT short names.
#pragma once

#include <cstdint>

namespace vt::engine {

// The character that byte `b` stands for in code page 437. Bytes below 0x80 are ASCII.
char16_t Cp437ToUnicode(uint8_t b);

}  // namespace vt::engine
