/*
 * Encodes bottom-up B, G, R pixels as a palette PNG. BuildPngImage picks between a 256-colour and
 * a 16-grey version by level and size. Both versions produce top-down rows, each led by a filter
 * byte, and a palette; AssemblePng compresses the rows through ZlibStream and wraps everything in
 * chunks. An empty string stands for failure all the way up, so a failed colour image falls back
 * to the grey one.
 */
#include "crash/ui/png_writer.h"

#include <array>
#include <cstdlib>

#include "crash/core/crc32.h"
#include "crash/core/deflate.h"
#include "crash/ui/wu_quantizer.h"

namespace vt::crash {
namespace {

constexpr std::array<uint8_t, 16> kGreys = {0,   28,  52,  73,  92,  109, 125, 140,
                                            155, 170, 185, 199, 213, 227, 241, 255};
// Lies outside the palette indexes 0 to 255, so it can mark an empty cache entry.
constexpr uint16_t kUnknown = 0xFFFF;

void PutBe32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBe32(out, Crc32Of(typed));
}

// The whole file from its rows (each a filter byte and packed indexes) and palette (R, G, B).
std::string AssemblePng(int width, int height, int bit_depth, const std::string& palette,
                        const std::vector<uint8_t>& rows) {
  const std::string idat = ZlibStream(rows);
  if (idat.empty()) return {};
  std::string header;
  PutBe32(header, static_cast<uint32_t>(width));
  PutBe32(header, static_cast<uint32_t>(height));
  // After the bit depth comes colour type 3, palette indexes, then zeros for the standard
  // compression and filter methods and for no interlacing.
  header += {static_cast<char>(bit_depth), 3, 0, 0, 0};
  std::string out = "\x89PNG\r\n\x1a\n";
  PutChunk(out, "IHDR", header);
  if (!palette.empty()) PutChunk(out, "PLTE", palette);
  PutChunk(out, "IDAT", idat);
  PutChunk(out, "IEND", {});
  return out;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int width, int height, int x, int y) {
  // PNG rows run from the top while the pixels are stored from the bottom, hence the flipped row.
  return pixels.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
}

// The first entry with the smallest sum of absolute channel differences.
uint16_t Nearest(const Palette256& palette, int r, int g, int b) {
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const int d = std::abs(palette[i][0] - r) + std::abs(palette[i][1] - g) +
                  std::abs(palette[i][2] - b);
    if (d < best_distance) best_distance = d, best = i;
  }
  return static_cast<uint16_t>(best);
}

std::string ColourPng(int width, int height, const std::vector<uint8_t>& pixels) {
  const Palette256 palette = QuantizeWu(pixels.data(), static_cast<size_t>(width) * height);
  // One entry for each combination of the top five bits of the three channels, 32 * 32 * 32 in
  // all. The first pixel met in a group picks the palette entry for the whole group: R, G, B of
  // 200, 100, 50 and 207, 103, 55 share key 6553.
  std::vector<uint16_t> cache(32768, kUnknown);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width + 1) * height);
  for (int y = 0; y < height; ++y) {
    // Filter type 0: the row's bytes are stored unfiltered.
    rows.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = PixelAt(pixels, width, height, x, y);
      const int key = (p[2] >> 3) | (p[1] >> 3) << 5 | (p[0] >> 3) << 10;
      if (cache[key] == kUnknown) cache[key] = Nearest(palette, p[2], p[1], p[0]);
      rows.push_back(static_cast<uint8_t>(cache[key]));
    }
  }
  std::string plte;
  for (const auto& entry : palette) plte.append(entry.begin(), entry.end());
  return AssemblePng(width, height, 8, plte, rows);
}

uint8_t NearestGrey(int grey) {
  int best = 0;
  // The strict comparison keeps the darker grey on a tie: 14 lies midway between 0 and 28 and gets
  // index 0.
  for (int i = 1; i < 16; ++i)
    if (std::abs(kGreys[i] - grey) < std::abs(kGreys[best] - grey)) best = i;
  return static_cast<uint8_t>(best);
}

std::string GreyPng(int width, int height, const std::vector<uint8_t>& pixels) {
  std::array<uint8_t, 256> cache{};
  std::array<bool, 256> known{};
  // A filter byte plus two pixels per byte, rounded up: a width of 5 takes 1 + 3 = 4 bytes.
  const size_t row_bytes = 1 + (static_cast<size_t>(width) + 1) / 2;
  std::vector<uint8_t> rows(row_bytes * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + row_bytes * y + 1;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = PixelAt(pixels, width, height, x, y);
      // The weights add up to 256, so white gives exactly 255 and the result fits the 256-entry
      // cache.
      const int grey = (77 * p[2] + 151 * p[1] + 28 * p[0]) / 256;
      if (!known[grey]) cache[grey] = NearestGrey(grey), known[grey] = true;
      // The left pixel of each pair goes into the high four bits. Or-ing works because the rows
      // start zeroed.
      row[x / 2] |= x % 2 ? cache[grey] : static_cast<uint8_t>(cache[grey] << 4);
    }
  }
  std::string plte;
  for (uint8_t g : kGreys) plte += {static_cast<char>(g), static_cast<char>(g), static_cast<char>(g)};
  return AssemblePng(width, height, 4, plte, rows);
}

}  // namespace

// A result of 0 means no limit, not an empty allowance.
size_t LevelByteLimit(uint8_t level) {
  switch (level) {
    case 2: return 51200;
    case 3: return 102400;
    case 4: return 204800;
    case 5: return 307200;
    default: return 0;
  }
}

std::string BuildPngImage(int width, int height, const std::vector<uint8_t>& pixels,
                          uint8_t level) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4)
    return {};
  std::string png;
  if (level != 1) png = ColourPng(width, height, pixels);
  const size_t limit = LevelByteLimit(level);
  // At level 3 a colour image of 150000 bytes exceeds 102400, so a grey one is made too. It wins
  // only by being smaller than the colour image; it need not meet the limit itself.
  if (level == 1 || png.empty() || (limit > 0 && png.size() > limit)) {
    std::string grey = GreyPng(width, height, pixels);
    if (png.empty() || (!grey.empty() && grey.size() < png.size())) png = std::move(grey);
  }
  return png;
}

uint32_t Adler32(const uint8_t* data, size_t length) {
  uint32_t a = 1, b = 0;
  while (length > 0) {
    const size_t block = length < 3854 ? length : 3854;
    // The remainders can wait until the block ends because neither sum can overflow 32 bits within
    // 3854 bytes.
    for (size_t i = 0; i < block; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    data += block;
    length -= block;
  }
  return b << 16 | a;
}

std::string ZlibStream(const std::vector<uint8_t>& data) {
  // Leaves room for data that grows when packed: 1000 bytes get 1112, and empty input still gets
  // 12.
  std::vector<uint8_t> packed(data.size() * 11 / 10 + 12);
  const size_t size = DeflateBuf(data.data(), packed.data(), data.size(), packed.size());
  if (size == 0) return {};
  std::string out = "\x78\x01";
  out.append(reinterpret_cast<const char*>(packed.data()), size);
  // The checksum is of the data before compression, high byte first.
  PutBe32(out, Adler32(data.data(), data.size()));
  return out;
}

}  // namespace vt::crash
