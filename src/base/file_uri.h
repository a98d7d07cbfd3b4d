// The "file://" address of a host path, as file managers, the clipboard's file lists and the
// session bus's file calls take it.
#pragma once

#include <string>
#include <string_view>

namespace vt::base {

// The bytes with each one outside letters, digits and `keep` written as %XX (upper-case
// hexadecimal).
std::string PercentEncoded(std::string_view bytes, std::string_view keep);

// "file://" and the path's bytes, each byte outside letters, digits and "/-_.~" written as %XX
// (upper-case hexadecimal), so the address holds no blank, quote, "#", "%" or non-ASCII byte.
std::string FileUri(std::string_view path);

}  // namespace vt::base
