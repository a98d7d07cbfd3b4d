// Where form resources and the skins they name come from: the files under resources/ that the
// build compiles into the program, or a folder laid out the same way (for tests).
// Paths are relative to resources/, with '/' separators: "forms/main.form", "skins/main/form.png".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace vt::classlib {

class TResourceSource {
 public:
  virtual ~TResourceSource() = default;
  // The file's bytes; nothing when there is no such file.
  virtual std::optional<std::string> Read(const std::string& path) const = 0;
};

// The resources compiled into the program, then those the build makes and links in by name
// ("TQELEXCEPT").
const TResourceSource& EmbeddedResources();

// Resources read from a folder at run time.
class TFolderResources : public TResourceSource {
 public:
  explicit TFolderResources(base::String root) : root_(std::move(root)) {}
  std::optional<std::string> Read(const std::string& path) const override;

 private:
  base::String root_;
};

}  // namespace vt::classlib
