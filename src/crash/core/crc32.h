// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vt::crash {

// The caller starts with 0xFFFFFFFF and complements the final value.
uint32_t Crc32Update(uint32_t running, const uint8_t* data, size_t len);

// The finished CRC-32 of a whole buffer.
uint32_t Crc32Of(std::string_view bytes);

}  // namespace vt::crash
