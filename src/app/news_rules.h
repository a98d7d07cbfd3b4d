// Which downloaded news the main window shows, and where the news window starts: below the work
// area's bottom right, from where it slides up until its bottom rests on the work area's bottom.
#pragma once

#include "app/online_services.h"
#include "platform/win/window.h"

namespace vt::app {

// True when `news` is a page not shown before (its MsgID differs from `shown_msg_id` and is
// above 0), meant for the current language (no LangCode, or one the language file lists) and
// a web address (http or https).
bool NewsWanted(const TNewsOffer& news, int shown_msg_id);

// The news window's size and starting place, and the size of its page area.
struct TNewsPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int PageWidth = 0, PageHeight = 0;
};

// The window keeps `width` × `height` unless the page gives both its sizes; then it is the page
// with the one-pixel border and the caption around it. It starts 10 pixels left of the work
// area's right edge and its own height below the work area's bottom.
TNewsPlacement PlaceNewsWindow(const win::RECT& work_area, int width, int height, int page_width,
                               int page_height);

// The top at which the sliding window stops: its bottom on the work area's bottom.
inline int NewsRestingTop(const win::RECT& work_area, int height) {
  return work_area.bottom - height;
}

}  // namespace vt::app
