// The dialog manager: the keyboard moves between a dialog's controls, and finding them.
#pragma once

#include "platform/win/window.h"

namespace vt::win {

// Takes the dialog's keys from a message meant for the dialog or one of its controls, as a
// message loop calls it before dispatching: Tab and Shift+Tab move the focus through the
// WS_TABSTOP controls in creation order, Enter sends WM_COMMAND to the dialog for the focused
// push button or else the default one (IDOK without one), Escape sends IDCANCEL. Keys that
// the focused control asks for through WM_GETDLGCODE stay with it. True when the message was
// taken; it must then not be dispatched.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next (or previous) enabled, visible WS_TABSTOP control after `control`, wrapping round;
// from null, the first (or last). Null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);

}  // namespace vt::win
