/*
 * Supplies resource bytes by relative path, from data linked into the program or from a folder on
 * disk. Both sources answer an unknown path with nullopt instead of throwing.
 */
#include "classlib/resources.h"

#include <cstddef>

#include "base/builtin_resources.h"
#include "base/file_io.h"
#include "classlib/embedded_resources.h"

namespace vt::classlib {

namespace {

class EmbeddedSource : public TResourceSource {
 public:
  std::optional<std::string> Read(const std::string& path) const override {
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i) {
      const TEmbeddedResource& r = kEmbeddedResources[i];
      if (path == r.path) return std::string(r.begin, r.end);
    }
    // Resources that build tools make are linked in by name.
    if (std::optional<std::string_view> made = base::FindBuiltinResource(path))
      return std::string(*made);
    return std::nullopt;
  }
};

// A path that stays inside the resource folder.
bool IsPlainRelative(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  // The <= gives a trailing slash one last, empty part: for "a/" start becomes 2, equal to the
  // size, and the path is refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

const TResourceSource& EmbeddedResources() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static EmbeddedSource source;
  return source;
}

std::optional<std::string> TFolderResources::Read(const std::string& path) const {
  // A refused path looks to the caller just like a missing file.
  if (!IsPlainRelative(path)) return std::nullopt;
  return base::ReadFileIfExists(root_ + base::PathDelim + base::FromUtf8(path));
}

}  // namespace vt::classlib
