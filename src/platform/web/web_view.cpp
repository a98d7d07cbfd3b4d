/*
 * Turns the host's frame choices into one flag word: flat scroll bars on and 3D border off give
 * 0x80 | 0x4 = 0x84.
 */
#include "platform/web/web_view.h"

namespace vt::web {

void GetHostInfo(const TEnhancedWebBrowserUI& ui, DocHostUIInfo& info) {
  uint32_t flags = 0;
  if (!ui.EnableScrollBars) flags |= DOCHOSTUIFLAG_SCROLL_NO;
  if (ui.EnableFlatScrollBars) flags |= DOCHOSTUIFLAG_FLAT_SCROLLBAR;
  if (!ui.Enable3DBorder) flags |= DOCHOSTUIFLAG_NO3DBORDER;
  info.cbSize = 20;
  info.dwFlags = flags;
}

}  // namespace vt::web
