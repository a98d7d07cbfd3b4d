#include "platform/net/form_encoding.h"

namespace vt::net {

namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string FormUrlEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    if (KeptAsIs(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormUrlEncodeFields(const base::StringList& fields) {
  std::string out;
  for (int i = 0; i < fields.Count(); ++i) {
    std::string item = base::ToUtf8(fields[i]);
    if (i > 0) out += '&';
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      out += FormUrlEncode(item);
      continue;
    }
    out += FormUrlEncode(std::string_view(item).substr(0, eq));
    out += '=';
    out += FormUrlEncode(std::string_view(item).substr(eq + 1));
  }
  return out;
}

}  // namespace vt::net
