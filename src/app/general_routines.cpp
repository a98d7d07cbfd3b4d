#include "app/general_routines.h"

#include <malloc.h>

#include "engine/file_routines.h"
#include "platform/shell/open.h"

namespace vt::app {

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
