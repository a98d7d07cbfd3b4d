/*
 * Escapes bytes one at a time for use in an address, without decoding them as characters, so a
 * multi-byte character becomes several escapes.
 */
#include "base/file_uri.h"

namespace vt::base {

std::string PercentEncoded(std::string_view bytes, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  // Unsigned, so high bytes index kHex correctly: 0xC3 gives %C3.
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 keep.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FileUri(std::string_view path) {
  return "file://" + PercentEncoded(path, "/-_.~");
}

}  // namespace vt::base
