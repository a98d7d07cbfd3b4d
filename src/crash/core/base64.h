// Base64 with the standard alphabet and "=" padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::crash {

std::string Base64EncodeBuf(const uint8_t* data, size_t len);
std::string Base64EncodeStr(std::string_view s);
// The bytes of a padded Base64 text; nothing when its length is not a multiple of 4, a
// character lies outside the alphabet or "=" stands anywhere but at the end.
std::optional<std::string> Base64DecodeStr(std::string_view text);

}  // namespace vt::crash
