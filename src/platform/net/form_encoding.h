// The application/x-www-form-urlencoded body of a form post.
#pragma once

#include <string>
#include <string_view>

#include "base/string_list.h"

namespace vt::net {

// Letters, digits and `keep` stay, a blank becomes "+", every other byte of the UTF-8 text
// becomes "%" and two upper-case hexadecimal digits (base::PercentEncoded).
std::string FormUrlEncode(std::string_view utf8, std::string_view keep = "*-._");

// "name=value" items, the name and the value (split at the first "=") encoded each on its own,
// joined by "&". An item without "=" is sent as its encoded text alone.
std::string FormUrlEncodeFields(const base::StringList& fields);

}  // namespace vt::net
