// The parts of a multipart/form-data upload: files, each opened when it is added and read when
// the form is sent.
#pragma once

#include <string>
#include <vector>

#include "base/fd.h"
#include "base/text.h"

namespace vt::net {

class MultipartForm {
 public:
  struct Part {
    std::string field;         // UTF-8
    std::string file_name;     // the file's name without folder, UTF-8
    std::string content_type;  // registered for the name's extension
    base::Fd file;
  };

  // Adds a part for the file at `path` under the form field `field`, opening the file now.
  // Throws Error when it cannot be opened for reading or is not a regular file.
  void AddFile(base::StringView field, const base::String& path);
  // Adds a part for a file opened elsewhere (read from its start), named after `path`. Throws
  // Error when it is not a regular file.
  void AddFile(base::StringView field, base::Fd file, const base::String& path);
  // Drops every part and closes their files.
  void Clear() { parts_.clear(); }
  const std::vector<Part>& Parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};

}  // namespace vt::net
