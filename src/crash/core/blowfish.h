// The Blowfish block cipher with its three buffer modes and the removal of the sender's padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::crash {

uint32_t SwapBytes32(uint32_t v);

struct BlowfishState {
  uint32_t p[18];
  uint32_t s[4][256];
};

// One 16-round block operation on two halves; the P-array is walked backwards to decipher.
void BlowfishCryptBlock(uint32_t& left, uint32_t& right, bool encipher, const BlowfishState& st);

// The standard key schedule over a state set to its initial constants. The key holds at least
// one byte.
void BlowfishSetKey(BlowfishState& st, const uint8_t* key, size_t key_len);

// The block layout of BlowfishCryptBuffer.
enum class BlowfishOrder {
  kStandard,  // each half big-endian, left first: ECB as published
  kWord,      // two little-endian words, the second one the left half
};

// Keys a fresh state and processes every whole 8-byte block in place; a trailing part shorter
// than 8 bytes is left as it is. A non-zero counter selects counter mode (`order` and
// `encipher` then do not matter): the counter is its two words stored little-endian one after
// the other, incremented as one big-endian number before each block, enciphered in standard
// order and XOR-ed onto the block.
void BlowfishCryptBuffer(uint8_t* data, size_t len, bool encipher, BlowfishOrder order,
                         uint64_t counter_words, std::string_view key);

// Counter words packed as BlowfishCryptBuffer takes them.
inline uint64_t BlowfishCounter(uint32_t word1, uint32_t word2) {
  return uint64_t(word2) << 32 | word1;
}

// Deciphers (counter mode when either word is non-zero, else standard order) and removes
// valid padding: a last byte of 1, or n in 2-8 with each of the last n bytes equal to n.
void BlowfishDecryptUnpad(std::string& data, std::string_view key, uint32_t counter1,
                          uint32_t counter2);

void BlowfishWordEncrypt(std::string& data, std::string_view key);
void BlowfishWordDecrypt(std::string& data, std::string_view key);

}  // namespace vt::crash
