// The dialog manager's keyboard: Tab order, Enter and Escape.
#include <algorithm>
#include <vector>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/dialog.h"

namespace vt::win {

namespace {

// Every control inside the dialog in creation order, depth first (a tab control's page
// follows the tab control).
void CollectInOrder(HWND parent, std::vector<HWND>& out) {
  // The reversal turns this into creation order, on which both the Tab order and the search for a
  // default button depend.
  std::vector<HWND> children = GetChildWindows(parent);  // the newest first
  std::reverse(children.begin(), children.end());
  for (HWND child : children) {
    out.push_back(child);
    CollectInOrder(child, out);
  }
}

// Checks the control and its child-window ancestors, so a control on a hidden or disabled page is
// skipped although its own styles allow it. The walk ends at the first window without WS_CHILD,
// whose state is not examined.
bool CanTabTo(HWND hwnd) {
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_TABSTOP)) return false;
  for (HWND w = hwnd; w && (GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD); w = GetParent(w))
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
  return true;
}

LRESULT DialogCode(HWND hwnd, MSG* msg) {
  if (!hwnd) return 0;
  return SendMessage(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The control that takes the focus (the dialog itself when it is focused).
HWND FocusIn(HWND dialog) {
  HWND focus = GetFocus();
  return focus && (focus == dialog || IsChild(dialog, focus)) ? focus : nullptr;
}

void Command(HWND dialog, int id, HWND control) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Enter: the focused push button, else the default push button, else IDOK.
void PressDefault(HWND dialog, HWND focus) {
  // A disabled focused button still ends the search, so Enter does not fall through to the default
  // button.
  if (focus && focus != dialog && (DialogCode(focus, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    if (IsWindowEnabled(focus)) Command(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  std::vector<HWND> all;
  CollectInOrder(dialog, all);
  for (HWND h : all) {
    if (!(DialogCode(h, nullptr) & DLGC_DEFPUSHBUTTON)) continue;
    if (IsWindowEnabled(h) && IsWindowVisible(h)) Command(dialog, GetDlgCtrlID(h), h);
    // The first default button settles the matter even when it is disabled or hidden; IDOK is sent
    // only if there is none.
    return;
  }
  Command(dialog, static_cast<int>(IDOK), GetDlgItem(dialog, static_cast<int>(IDOK)));
}

bool IsKey(const MSG* msg) {
  return msg->message == WM_KEYDOWN || msg->message == WM_CHAR;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  CollectInOrder(dialog, all);
  if (previous) std::reverse(all.begin(), all.end());
  auto start = std::find(all.begin(), all.end(), control);
  const size_t n = all.size();
  // An unknown or null control counts as the last entry, so the search begins at the first. With 4
  // controls, from is 3 and the steps test 0, 1, 2, 3; a known control is thus tried last, after
  // all others. In an empty dialog the loop does not run and from goes unused.
  const size_t from = start == all.end() ? n - 1 : static_cast<size_t>(start - all.begin());
  for (size_t step = 1; step <= n; ++step) {
    HWND h = all[(from + step) % n];
    if (CanTabTo(h)) return h;
  }
  return nullptr;
}

// Searches nested controls too; with duplicate identifiers the first in creation order, depth
// first, wins.
HWND GetDlgItem(HWND dialog, int id) {
  std::vector<HWND> all;
  CollectInOrder(dialog, all);
  for (HWND h : all)
    if (GetDlgCtrlID(h) == id) return h;
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  return static_cast<int>(GetWindowLongPtr(control, GWLP_ID));
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog) || !IsKey(msg)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  const UINT key = static_cast<UINT>(msg->wParam);
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return FALSE;
  HWND focus = FocusIn(dialog);
  // The focused control sees the actual message and may claim the key for itself; if the dialog
  // has the focus there is nobody to ask.
  const LRESULT code = focus && focus != dialog ? DialogCode(focus, msg) : 0;
  if (code & DLGC_WANTALLKEYS) return FALSE;
  if (key == VK_TAB && (code & DLGC_WANTTAB)) return FALSE;
  // The character that follows a taken key is taken too.
  if (msg->message == WM_CHAR) return TRUE;
  switch (key) {
    case VK_TAB:
      // With the dialog itself focused, null makes Tab start at the first control and Shift+Tab at
      // the last. A negative GetKeyState means Shift is down.
      if (HWND next = GetNextDlgTabItem(dialog, focus == dialog ? nullptr : focus,
                                        GetKeyState(VK_SHIFT) < 0))
        SetFocus(next);
      break;
    case VK_RETURN:
      PressDefault(dialog, focus);
      break;
    case VK_ESCAPE:
      // The command is sent even when no control has this identifier; its lParam is then null.
      Command(dialog, static_cast<int>(IDCANCEL), GetDlgItem(dialog, static_cast<int>(IDCANCEL)));
      break;
  }
  return TRUE;
}

}  // namespace vt::win
