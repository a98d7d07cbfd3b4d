/*
 * Opens addresses as the desktop user, completes folder paths and trims the heap. Faults known at
 * once are returned, while later ones go through the callback.
 */
#include "app/general_routines.h"

#include <malloc.h>

#include "engine/file_routines.h"
#include "platform/shell/open.h"

namespace vt::app {

TActionResult OpenURL(win::HWND, base::StringView text, TLaterFault later) {
  if (base::TrimView(text).empty()) return {};
  std::optional<shell::DesktopUser> user = shell::FindDesktopUser();
  // Without a desktop user no handler is started, and the fault carries the text.
  if (!user) return {TActionFault::kRunsAsRoot, base::String(text)};
  shell::FollowOpen(*user, base::ToUtf8(text),
                    TellIfNotOpened(std::move(later), base::String(text)));
  return {};
}

base::String AddTrailingBackslash(base::StringView path) {
  return path.empty() ? base::String() : engine::IncludeTrailingBackslash(path);
}

void TrimWorkingSet() {
  ::malloc_trim(0);
}

}  // namespace vt::app
