/*
 * Checks the Blowfish routines against published vectors and then against each other. The standard
 * order is proved first, and the word order, counter mode and padding checks build their expected
 * values or input from it. Data is changed in place and keeps its length until padding is removed.
 * A counter of 0 selects plain ECB, any other used here counter mode.
 */
#include "crash/core/blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vt::crash {
namespace {

// The loop variable is unsigned because a negative char would index in front of the digits.
std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Takes two digits at a time; an odd last digit is dropped, and stoi throws if a pair does not
// start with a hex digit.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

void Crypt(std::string& data, std::string_view key, bool encipher, BlowfishOrder order,
           uint64_t counter = 0) {
  BlowfishCryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), encipher, order,
                      counter, key);
}

// Published ECB vectors.
TEST(Blowfish, StandardOrderIsPublishedEcb) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
  };
  for (const Case& c : cases) {
    std::string data = Unhex(c.plain);
    Crypt(data, Unhex(c.key), true, BlowfishOrder::kStandard);
    EXPECT_EQ(Hex(data), c.cipher) << c.key;
    Crypt(data, Unhex(c.key), false, BlowfishOrder::kStandard);
    EXPECT_EQ(Hex(data), c.plain);
  }
}

TEST(Blowfish, WordOrderIsEcbOnReversedBlocks) {
  const std::string key = "word order key";
  std::string plain = "0123456789abcdefXYZ";
  std::string word = plain;
  BlowfishWordEncrypt(word, key);
  // The 19 bytes hold two full blocks, at 0 and 8. Each is reversed before and after the standard
  // cipher, and the three bytes from 16 on are not touched.
  std::string expect = plain;
  for (size_t b = 0; b + 8 <= expect.size(); b += 8) {
    std::string block = expect.substr(b, 8);
    std::reverse(block.begin(), block.end());
    Crypt(block, key, true, BlowfishOrder::kStandard);
    std::reverse(block.begin(), block.end());
    expect.replace(b, 8, block);
  }
  EXPECT_EQ(word, expect);
  EXPECT_EQ(word.substr(16), "XYZ");  // the tail is left as it is
  BlowfishWordDecrypt(word, key);
  EXPECT_EQ(word, plain);
}

TEST(Blowfish, CounterModeStartsAtCounterPlusOneAndLeavesTheTail) {
  const std::string key = "k";
  const uint32_t c1 = 0xFFFFFFFF, c2 = 0x000000FF;  // bytes ff ff ff ff ff 00 00 00
  std::string data(13, 'a');
  Crypt(data, key, true, BlowfishOrder::kStandard, BlowfishCounter(c1, c2));
  // counter + 1 as a big-endian number: ff ff ff ff ff 00 00 01
  std::string pad = Unhex("FFFFFFFFFF000001");
  // Enciphering the counter block gives the pad that is XORed with the first eight bytes.
  Crypt(pad, key, true, BlowfishOrder::kStandard);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(data[i], static_cast<char>(pad[i] ^ 'a')) << i;
  // Only one full block fits into 13 bytes, so the last five stay plain.
  EXPECT_EQ(data.substr(8), "aaaaa");
  // Enciphering and deciphering are the same operation.
  Crypt(data, key, false, BlowfishOrder::kWord, BlowfishCounter(c1, c2));
  EXPECT_EQ(data, std::string(13, 'a'));
}

TEST(Blowfish, DecryptUnpadRemovesOnlyValidPadding) {
  struct Case {
    std::string plain;
    size_t kept;
  };
  // The last byte gives the padding length, from 1 to 8, and that many bytes must all have this
  // value. In "\x03\x02" the byte before the last should be 2, so nothing is removed. Lengths are
  // passed explicitly because one string ends in a zero byte.
  const Case cases[] = {
      {std::string("abcdefg\x01", 8), 7},
      {std::string("abcdef\x02\x02", 8), 6},
      {std::string("\x08\x08\x08\x08\x08\x08\x08\x08", 8), 0},
      {std::string("abcdef\x03\x02", 8), 8},  // mismatch
      {std::string("abcdefg\x09", 8), 8},
      {std::string("abcdefg\x00", 8), 8},
      {std::string("abcdefghabcdef\x02\x02", 16), 14},
  };
  const std::string key = "secret";
  for (bool counter : {false, true}) {
    for (const Case& c : cases) {
      std::string data = c.plain;
      const uint32_t w1 = counter ? 7 : 0;
      Crypt(data, key, true, BlowfishOrder::kStandard, BlowfishCounter(w1, 0));
      BlowfishDecryptUnpad(data, key, w1, 0);
      EXPECT_EQ(data, c.plain.substr(0, c.kept)) << Hex(c.plain) << " counter " << counter;
    }
  }
  std::string empty;
  BlowfishDecryptUnpad(empty, key, 0, 0);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vt::crash
