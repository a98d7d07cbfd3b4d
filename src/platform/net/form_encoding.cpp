/*
 * Encodes form text run by run between blanks, so that a blank becomes "+" while a literal "+" is
 * percent-encoded unless kept.
 */
#include "platform/net/form_encoding.h"

#include "base/file_uri.h"

namespace vt::net {

std::string FormUrlEncode(std::string_view utf8, std::string_view keep) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t start = 0;;) {
    const size_t blank = utf8.find(' ', start);
    // In the last run blank is npos; the oversized count makes substr stop at the end.
    out += base::PercentEncoded(utf8.substr(start, blank - start), keep);
    if (blank == std::string_view::npos) return out;
    out += '+';
    start = blank + 1;
  }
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
    // "a=b=c" is sent as "a=b%3Dc": later equals signs belong to the value.
    out += FormUrlEncode(std::string_view(item).substr(0, eq));
    out += '=';
    out += FormUrlEncode(std::string_view(item).substr(eq + 1));
  }
  return out;
}

}  // namespace vt::net
