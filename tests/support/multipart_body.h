// Splits a multipart/form-data body as a server reads it: the boundary from the Content-Type
// value, then each part's header lines and its bytes.
#pragma once

#include <string>
#include <vector>

namespace vt::test {

struct BodyPart {
  std::vector<std::string> headers;
  std::string content;
};

// Empty when the content type names no boundary or the body does not end with the closing
// boundary.
inline std::vector<BodyPart> SplitMultipart(const std::string& content_type,
                                            const std::string& body) {
  size_t at = content_type.find("boundary=");
  if (content_type.rfind("multipart/form-data;", 0) != 0 || at == std::string::npos) return {};
  std::string delimiter = "--" + content_type.substr(at + 9);
  std::vector<BodyPart> parts;
  if (body.rfind(delimiter + "\r\n", 0) != 0) return {};
  size_t pos = delimiter.size() + 2;
  for (;;) {
    size_t next = body.find("\r\n" + delimiter, pos);
    if (next == std::string::npos) return {};
    std::string part = body.substr(pos, next - pos);
    size_t head_end = part.find("\r\n\r\n");
    if (head_end == std::string::npos) return {};
    BodyPart p;
    for (size_t s = 0; s < head_end;) {
      size_t e = part.find("\r\n", s);
      if (e == std::string::npos || e > head_end) e = head_end;
      p.headers.push_back(part.substr(s, e - s));
      s = e + 2;
    }
    p.content = part.substr(head_end + 4);
    parts.push_back(std::move(p));
    pos = next + 2 + delimiter.size();
    if (body.compare(pos, 4, "--\r\n") == 0 && pos + 4 == body.size()) return parts;
    if (body.compare(pos, 2, "\r\n") != 0) return {};
    pos += 2;
  }
}

}  // namespace vt::test
