// Little-endian reads from bytes whose bounds the caller has checked.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace vt::engine {

// Put together byte by byte: 34 12 gives 0x34 | 0x12 << 8 = 0x1234.
inline uint16_t Le16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  // memcpy lets p have any alignment, which a cast to uint32_t* would not; the bytes keep the
  // host's order, so this relies on a little-endian host.
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t Le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint16_t Le16(std::span<const uint8_t> s, size_t at) {
  return Le16(s.data() + at);
}
inline uint32_t Le32(std::span<const uint8_t> s, size_t at) {
  return Le32(s.data() + at);
}
inline uint64_t Le64(std::span<const uint8_t> s, size_t at) {
  return Le64(s.data() + at);
}

}  // namespace vt::engine
