/*
 * Turns files into the parts of an upload form: a path is opened into a descriptor, and the
 * descriptor, once checked, is stored with the name and content type taken from the path.
 */
#include "platform/net/multipart_form.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/net/error.h"
#include "platform/net/mime_types.h"

namespace vt::net {

namespace {

base::Fd OpenForUpload(const std::string& path) {
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(base::WithOsError("Cannot open file \"" + path + "\"", errno));
  return fd;
}

// Looks at the open descriptor rather than the path, so the answer holds for the very file that
// will be sent.
void CheckRegular(const base::Fd& fd, const std::string& path) {
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw Error("Cannot open file \"" + path + "\". It is not a file");
  }
}

}  // namespace

void MultipartForm::AddFile(base::StringView field, const base::String& path) {
  AddFile(field, OpenForUpload(base::ToUtf8(path)), path);
}

void MultipartForm::AddFile(base::StringView field, base::Fd fd, const base::String& path) {
  std::string utf8_path = base::ToUtf8(path);
  CheckRegular(fd, utf8_path);
  // "/home/a/photo.png" gives "photo.png"; a path without a slash is its own name.
  size_t slash = utf8_path.rfind('/');
  std::string name = slash == std::string::npos ? utf8_path : utf8_path.substr(slash + 1);
  std::string type = ContentTypeOf(name);
  parts_.push_back(Part{base::ToUtf8(field), std::move(name), std::move(type), std::move(fd)});
}

}  // namespace vt::net
