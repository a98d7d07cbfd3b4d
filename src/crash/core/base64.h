// Base64 with the standard alphabet and "=" padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::crash {

std::string Base64EncodeBuf(const uint8_t* data, size_t len);
std::string Base64EncodeStr(std::string_view s);

}  // namespace vt::crash
