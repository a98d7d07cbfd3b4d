// A dialog with one of every standard window class, as the crash reporter's windows use them,
// for the presenter's end-to-end test. It tells its caller each thing the user does.
#pragma once

#include "platform/win/presenter/presenter_host.h"

namespace vt::win::e2e {

// Where things are, in the dialog's client coordinates (the dialog is 520 x 400).
inline constexpr RECT kNameEdit{51, 50, 251, 72};
inline constexpr RECT kCheckBox{270, 50, 470, 70};
inline constexpr RECT kTabs{9, 84, 509, 304};
inline constexpr RECT kProgress{9, 312, 509, 326};
inline constexpr RECT kSendButton{9, 336, 109, 362};
inline constexpr RECT kSaveButton{117, 336, 217, 362};
inline constexpr RECT kCloseButton{409, 336, 509, 362};
inline constexpr int kListTop = 84 + 30;  // the list fills the tab page below the tabs
inline constexpr int kListHeader = 21;    // what a row and the header measure with Tahoma
inline constexpr int kListRow = 17;

// Registers "every-class": request fields "message", "report" (the second tab's text) and
// "rows" (the list's row count). Choices: "ready" (x, y: the client origin on the screen),
// "tab" (index), "row" (index), "send" (name, copy), "save"; it closes with "close" or
// "cancel". Updates: "progress" (0 to 1000).
void AddEveryClassDialog(DialogTable& table);

}  // namespace vt::win::e2e
