/*
 * Looks names up with stat on their UTF-8 form, so symbolic links are followed and a dangling link
 * counts as absent.
 */
#include "platform/sys/file_facts.h"

#include <sys/stat.h>

namespace vt::sys {

namespace {

bool Exists(const base::String& path) {
  struct stat st;
  return ::stat(base::ToUtf8(path).c_str(), &st) == 0;
}

bool HasExtension(base::StringView path) {
  size_t slash = path.rfind(base::PathDelim);
  size_t dot = path.rfind(u'.');
  // A dot in a folder name is no extension: with "/" as the delimiter, "v1.2/tool" still gets the
  // suffixes tried, "v1.2/tool.x" does not.
  return dot != base::StringView::npos && (slash == base::StringView::npos || dot > slash);
}

}  // namespace

bool FileExistsEx(const base::String& path) {
  if (path.empty()) return false;
  if (Exists(path)) return true;
  if (HasExtension(path)) return false;
  for (const char16_t* ext : {u".exe", u".com", u".bat", u".cmd", u".dll"}) {
    if (Exists(path + ext)) return true;
  }
  return false;
}

int64_t GetFileSizeByName(const base::String& path) {
  struct stat st;
  if (path.empty() || ::stat(base::ToUtf8(path).c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

}  // namespace vt::sys
