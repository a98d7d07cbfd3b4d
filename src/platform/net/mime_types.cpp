#include "platform/net/mime_types.h"

#include <fstream>
#include <sstream>

#include "base/text.h"

namespace vt::net {

namespace {

// The extension after the last "." of the name's last component; empty when there is none.
std::string_view ExtensionOf(std::string_view file_name) {
  size_t slash = file_name.rfind('/');
  std::string_view name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

// The type on a line of the list that names `extension`; empty when the line does not.
std::string TypeOnLine(const std::string& line, std::string_view extension) {
  std::istringstream words(line);
  std::string type, word;
  if (!(words >> type) || type[0] == '#') return {};
  while (words >> word) {
    if (word[0] == '#') break;
    if (base::SameText(word, extension)) return type;
  }
  return {};
}

}  // namespace

std::string ContentTypeOf(std::string_view file_name, const char* list_path) {
  std::string_view extension = ExtensionOf(file_name);
  if (extension.empty()) return kDefaultContentType;
  std::ifstream list(list_path);
  std::string line;
  while (std::getline(list, line)) {
    std::string type = TypeOnLine(line, extension);
    if (!type.empty()) return type;
  }
  return kDefaultContentType;
}

}  // namespace vt::net
