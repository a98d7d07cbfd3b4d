/*
 * Enciphers and deciphers buffers in place with Blowfish. Each buffer call builds its own key
 * state on the stack, so calls share nothing but the constant table. The state then drives either
 * counter mode, which only ever enciphers, or block by block work in one of two byte layouts. The
 * unpadding and word-order functions are thin layers over that buffer call.
 */
#include "crash/core/blowfish.h"

#include <cstring>

#include "crash/core/blowfish_constants.h"

namespace vt::crash {
namespace {

uint32_t LoadBe(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void StoreBe(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint32_t LoadLe(const uint8_t* p) { return SwapBytes32(LoadBe(p)); }
void StoreLe(uint8_t* p, uint32_t v) { StoreBe(p, SwapBytes32(v)); }

// The additions wrap modulo 2^32, which the cipher relies on, and the XOR must stay between them.
uint32_t Feistel(const BlowfishState& st, uint32_t x) {
  return ((st.s[0][x >> 24] + st.s[1][(x >> 16) & 0xFF]) ^ st.s[2][(x >> 8) & 0xFF]) +
         st.s[3][x & 0xFF];
}

void InitState(BlowfishState& st) {
  // The table holds the 18 P words first and the four S-boxes straight after, hence the offset of
  // 18.
  std::memcpy(st.p, kBlowfishPiWords, sizeof st.p);
  std::memcpy(st.s, kBlowfishPiWords + 18, sizeof st.s);
}

void Increment(uint8_t counter[8]) {
  // The carry runs from the last byte towards the first; a counter of all 0xFF bytes wraps to
  // zero.
  for (int i = 7; i >= 0; --i)
    if (++counter[i] != 0) break;
}

void CounterBlocks(uint8_t* data, size_t blocks, uint64_t counter_words,
                   const BlowfishState& st) {
  uint8_t counter[8];
  StoreLe(counter, static_cast<uint32_t>(counter_words));
  StoreLe(counter + 4, static_cast<uint32_t>(counter_words >> 32));
  for (size_t b = 0; b < blocks; ++b) {
    // Incrementing comes first, so counter_words 1, stored as 01 00 00 00 00 00 00 00, enciphers
    // 01 00 00 00 00 00 00 01 for the first block.
    Increment(counter);
    uint32_t l = LoadBe(counter), r = LoadBe(counter + 4);
    BlowfishCryptBlock(l, r, true, st);
    uint8_t pad[8];
    StoreBe(pad, l);
    StoreBe(pad + 4, r);
    for (int i = 0; i < 8; ++i) data[b * 8 + i] ^= pad[i];
  }
}

}  // namespace

uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }

void BlowfishCryptBlock(uint32_t& left, uint32_t& right, bool encipher, const BlowfishState& st) {
  uint32_t l = left, r = right;
  for (int round = 0; round < 16; ++round) {
    l ^= st.p[encipher ? round : 17 - round];
    r ^= Feistel(st, l);
    std::swap(l, r);
  }
  // Undoes the swap of the last round, so that the two remaining P words meet the right halves.
  // Deciphering has used words 17 down to 2 by now, which leaves 1 and 0.
  std::swap(l, r);
  r ^= st.p[encipher ? 16 : 1];
  l ^= st.p[encipher ? 17 : 0];
  left = l;
  right = r;
}

void BlowfishSetKey(BlowfishState& st, const uint8_t* key, size_t key_len) {
  InitState(st);
  // Returning here also keeps the modulo below from dividing by zero.
  if (key_len == 0) return;
  size_t k = 0;
  for (uint32_t& word : st.p) {
    uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      // The key bytes repeat across the P words: a three-byte key A, B, C gives ABCA, then BCAB.
      data = data << 8 | key[k];
      k = (k + 1) % key_len;
    }
    word ^= data;
  }
  // Both halves carry over from one step to the next and from the P words into the S-boxes, and
  // each step already uses the entries replaced before it, so the order of these loops is fixed.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    BlowfishCryptBlock(l, r, true, st);
    st.p[i] = l;
    st.p[i + 1] = r;
  }
  for (auto& box : st.s)
    for (int i = 0; i < 256; i += 2) {
      BlowfishCryptBlock(l, r, true, st);
      box[i] = l;
      box[i + 1] = r;
    }
}

void BlowfishCryptBuffer(uint8_t* data, size_t len, bool encipher, BlowfishOrder order,
                         uint64_t counter_words, std::string_view key) {
  BlowfishState st;
  BlowfishSetKey(st, reinterpret_cast<const uint8_t*>(key.data()), key.size());
  const size_t blocks = len / 8;
  if (counter_words != 0) {
    CounterBlocks(data, blocks, counter_words, st);
    return;
  }
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t* block = data + b * 8;
    if (order == BlowfishOrder::kStandard) {
      uint32_t l = LoadBe(block), r = LoadBe(block + 4);
      BlowfishCryptBlock(l, r, encipher, st);
      StoreBe(block, l);
      StoreBe(block + 4, r);
    } else {
      uint32_t r = LoadLe(block), l = LoadLe(block + 4);
      BlowfishCryptBlock(l, r, encipher, st);
      StoreLe(block, r);
      StoreLe(block + 4, l);
    }
  }
}

void BlowfishDecryptUnpad(std::string& data, std::string_view key, uint32_t counter1,
                          uint32_t counter2) {
  if (data.empty()) return;
  BlowfishCryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), false,
                      BlowfishOrder::kStandard, BlowfishCounter(counter1, counter2), key);
  const size_t n = static_cast<uint8_t>(data.back());
  // Rejecting n above the size keeps the subtraction below from wrapping. Data without valid
  // padding stays deciphered at full length, with no sign to the caller.
  if (n == 0 || n > 8 || n > data.size()) return;
  for (size_t i = data.size() - n; i < data.size(); ++i)
    if (static_cast<uint8_t>(data[i]) != n) return;
  data.resize(data.size() - n);
}

void BlowfishWordEncrypt(std::string& data, std::string_view key) {
  BlowfishCryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), true,
                      BlowfishOrder::kWord, 0, key);
}

void BlowfishWordDecrypt(std::string& data, std::string_view key) {
  BlowfishCryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), false,
                      BlowfishOrder::kWord, 0, key);
}

}  // namespace vt::crash
