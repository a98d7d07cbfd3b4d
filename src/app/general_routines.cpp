#include "app/general_routines.h"

#include <malloc.h>
#include <sys/stat.h>

#include "engine/file_routines.h"
#include "platform/shell/open.h"

namespace vt::app {

namespace {

bool Exists(base::StringView path) {
  struct stat st {};
  return !path.empty() && ::stat(base::ToUtf8(path).c_str(), &st) == 0;
}

// The name's extension: from its last '.', when that lies after the last delimiter.
bool HasExtension(base::StringView path) {
  size_t dot = path.find_last_of(u'.');
  size_t delim = path.find_last_of(base::PathDelim);
  return dot != base::StringView::npos && (delim == base::StringView::npos || dot > delim);
}

}  // namespace

bool FileExistsEx(base::StringView path) {
  if (Exists(path)) return true;
  if (path.empty() || HasExtension(path)) return false;
  for (const char16_t* ext : {u".exe", u".com", u".bat", u".cmd", u".dll"}) {
    if (Exists(base::String(path) + ext)) return true;
  }
  return false;
}

void OpenURL(win::HWND, base::StringView text) {
  if (base::TrimView(text).empty()) return;
  shell::ShellOpen(base::ToUtf8(text));
}

base::String AddTrailingBackslash(base::StringView path) {
  return path.empty() ? base::String() : engine::IncludeTrailingBackslash(path);
}

void TrimWorkingSet() {
  ::malloc_trim(0);
}

}  // namespace vt::app
