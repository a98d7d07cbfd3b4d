// The content type a file name's extension is registered with, from the system's list of media
// types (/etc/mime.types: a type followed by its extensions, one type a line).
#pragma once

#include <string>
#include <string_view>

namespace vt::net {

inline constexpr char kDefaultContentType[] = "application/octet-stream";
inline constexpr char kSystemMimeTypes[] = "/etc/mime.types";

// The type registered for the extension of `file_name` (matched without regard to ASCII case);
// kDefaultContentType when the name has no extension or the list does not name it.
std::string ContentTypeOf(std::string_view file_name, const char* list_path = kSystemMimeTypes);

}  // namespace vt::net
