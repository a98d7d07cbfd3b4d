// The screenshot's PNG writer: a palette image (256 colours from Wu's quantiser, or 16 greys at
// 4 bits per pixel) in a zlib stream of raw deflate data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::crash {

// Level 1: grey only. Levels 2-5: colour, or grey when the colour image is larger than
// LevelByteLimit and the grey one is smaller. Any other level: colour only.
size_t LevelByteLimit(uint8_t level);

// A complete .png file of the bottom-up B, G, R, 0 pixels; empty when none could be made.
// The pixels themselves are never changed.
std::string BuildPngImage(int width, int height, const std::vector<uint8_t>& pixels,
                          uint8_t level);

// The Adler-32 checksum of `data`, both sums reduced after every block of at most 3854 bytes.
uint32_t Adler32(const uint8_t* data, size_t length);

// The zlib stream (header 0x78 0x01, raw deflate, Adler-32) of `data`; empty when deflating
// fails.
std::string ZlibStream(const std::vector<uint8_t>& data);

}  // namespace vt::crash
