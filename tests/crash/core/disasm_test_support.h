// Helpers of the decoder's tests: byte strings, fixture files.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vt::crash::test {

// Takes hex bytes parted by white space: "0f ff" gives {0x0f, 0xff}. A word that is not a hex
// number makes std::stoul throw.
inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out.push_back(uint8_t(std::stoul(byte, nullptr, 16)));
  return out;
}

inline std::string FixturePath(const std::string& name) {
#ifdef VT_DISASM_FIXTURES
  return std::string(VT_DISASM_FIXTURES) + "/" + name;
#else
  return name;
#endif
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error, so callers have to check for
  // that.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  return ReadFile(FixturePath(name));
}

}  // namespace vt::crash::test
