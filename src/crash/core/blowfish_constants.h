// The Blowfish cipher's initial P-array and S-boxes, in one table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::crash {

inline constexpr size_t kBlowfishPiWordCount = 18 + 4 * 256;
extern const uint32_t kBlowfishPiWords[kBlowfishPiWordCount];

}  // namespace vt::crash
