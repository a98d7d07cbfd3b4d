// Raw deflate and inflate (zlib, no header or trailer) over memory buffers and files. Files
// are worked through in windows of 1 MiB, so their size does not bound what can be packed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt::crash {

// One end of a run: `length` bytes of memory or of an open file, from `offset`. For a
// destination the length is its capacity.
struct DataEnd {
  const uint8_t* source_memory = nullptr;
  uint8_t* dest_memory = nullptr;
  int fd = -1;
  uint64_t offset = 0;
  uint64_t length = 0;

  static DataEnd Source(const uint8_t* data, uint64_t length) { return {data, nullptr, -1, 0, length}; }
  static DataEnd Dest(uint8_t* data, uint64_t capacity) { return {nullptr, data, -1, 0, capacity}; }
  static DataEnd File(int fd, uint64_t offset, uint64_t length) {
    return {nullptr, nullptr, fd, offset, length};
  }
};

inline constexpr size_t kDeflateWindowBytes = 1 << 20;

// Deflates all of `src` into one raw stream (level 2, 32 KB window) in `dst`; the number of
// bytes written, 0 when it does not fit or anything fails. `crc`, when given, receives the
// finished CRC-32 of the input.
uint64_t DeflateRaw(const DataEnd& src, const DataEnd& dst, uint32_t* crc = nullptr);

// Inflates a raw stream; succeeds only when exactly src.length bytes were consumed and exactly
// dst.length produced, and returns that length, else 0. `crc` receives the output's CRC-32.
uint64_t InflateRaw(const DataEnd& src, const DataEnd& dst, uint32_t* crc = nullptr);

size_t DeflateBuf(const uint8_t* src, uint8_t* dst, size_t src_len, size_t dst_capacity);
size_t InflateBuf(const uint8_t* src, uint8_t* dst, size_t src_len, size_t expected_len);

}  // namespace vt::crash
