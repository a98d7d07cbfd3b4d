// Little-endian fields in bytes whose bounds the caller has checked: on-disk structures, file
// formats and kernel records. Written byte by byte, so they hold on any host; compilers make one
// load or store of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vt::base {

inline uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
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

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace vt::base
