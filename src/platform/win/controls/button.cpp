// "Button": push buttons, the default push button, owner-drawn buttons and check boxes.
// A click is a press and a release inside the button (mouse), or Space; it tells the
// parent BN_CLICKED. BS_NOTIFY adds BN_SETFOCUS, BN_KILLFOCUS and BN_DBLCLK.
#include "platform/win/controls/control_base.h"
#include "platform/win/controls/draw.h"

namespace vt::win::controls {

namespace {

// Side of the check box in pixels; PaintCheck centres the box vertically and starts the caption 4
// pixels to its right.
constexpr int kCheckSize = 13;

// State and behaviour of one button window. Mouse, Space and BM_SETSTATE all go through SetPushed,
// and a completed click of any kind ends in Clicked, so repainting and notifying the parent each
// happen in one place.
class Button {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (HandleNonClient(msg, &result) || font_.Handle(hwnd, msg, wparam, lparam, &result))
      return result;
    switch (msg) {
      case WM_GETDLGCODE:
        return DialogCode(hwnd);
      case WM_PAINT:
        Paint(hwnd, ODA_DRAWENTIRE);
        return 0;
      // Reports the background as erased without drawing, so painting has to cover the client
      // area: PaintCheck fills it first, and an owner-drawn button depends on its parent.
      case WM_ERASEBKGND:
        return 1;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        FocusChanged(hwnd, msg == WM_SETFOCUS);
        return 0;
      case WM_ENABLE:
        Redraw(hwnd);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        MouseDown(hwnd, msg == WM_LBUTTONDBLCLK);
        return 0;
      case WM_MOUSEMOVE:
        // While the mouse is captured, dragging off the button raises it and dragging back pushes
        // it again.
        if (GetCapture() == hwnd) SetPushed(hwnd, Inside(hwnd, lparam));
        return 0;
      case WM_LBUTTONUP:
        MouseUp(hwnd, lparam);
        return 0;
      case WM_CAPTURECHANGED:
        SetPushed(hwnd, false);
        return 0;
      case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat of a held Space is
        // ignored.
        if (wparam == VK_SPACE && !(lparam & (1 << 30))) SetPushed(hwnd, true);
        return 0;
      case WM_KEYUP:
        // The release counts only while still pushed; losing the focus in between clears pushed_
        // and so cancels the click.
        if (wparam == VK_SPACE && pushed_) {
          SetPushed(hwnd, false);
          Clicked(hwnd);
        }
        return 0;
      case BM_GETCHECK:
        return check_;
      case BM_SETCHECK:
        if (check_ != wparam) {
          check_ = wparam;
          Redraw(hwnd);
        }
        return 0;
      case BM_GETSTATE:
        // The parts occupy separate bits: a checked button that is pushed and focused answers 1 |
        // 4 | 8 = 13.
        return static_cast<LRESULT>(check_) | (pushed_ ? BST_PUSHED : 0) |
               (HasFocus(hwnd) ? BST_FOCUS : 0);
      case BM_SETSTATE:
        SetPushed(hwnd, wparam != 0);
        return 0;
      case BM_SETSTYLE:
        SetStyle(hwnd, static_cast<DWORD>(wparam & 0xFFFF), lparam != 0);
        return 0;
      case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Clicked(hwnd);
        return 0;
      case WM_SETTEXT:
        // The new text is stored first because painting reads the caption back with GetWindowText.
        DefWindowProc(hwnd, msg, wparam, lparam);
        Redraw(hwnd);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  static DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }
  static bool IsCheck(HWND hwnd) {
    return Kind(hwnd) == BS_CHECKBOX || Kind(hwnd) == BS_AUTOCHECKBOX;
  }

  // PressDefault in the dialog manager relies on these codes. An owner-drawn button answers as a
  // push button, so Enter presses it when focused; a check box answers DLGC_BUTTON alone, so Enter
  // goes on to the default button.
  static LRESULT DialogCode(HWND hwnd) {
    switch (Kind(hwnd)) {
      case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      case BS_PUSHBUTTON:
      case BS_OWNERDRAW:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    }
    return DLGC_BUTTON;
  }

  // An owner-drawn button stays owner-drawn when a dialog makes it the default button or
  // takes that away again: the push styles would otherwise turn it into a plain button.
  static void SetStyle(HWND hwnd, DWORD style, bool redraw) {
    const DWORD old = StyleOf(hwnd);
    const DWORD kind = style & BS_TYPEMASK;
    if ((old & BS_TYPEMASK) == BS_OWNERDRAW && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
      style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    // Only the low word is replaced; window styles such as WS_CHILD in the high word stay. With
    // old 0x5000000B and a requested 0x1, the kind is put back to 0xB and the result is
    // 0x5000000B. BS_NOTIFY lies in the low word, so it survives only if the caller passes it
    // again.
    SetWindowLongPtr(hwnd, GWL_STYLE, (old & ~0xFFFFu) | style);
    if (redraw) Redraw(hwnd);
  }

  static bool Inside(HWND hwnd, LPARAM lparam) {
    // The GET_*_LPARAM macros keep the sign, which matters under capture, when the pointer can be
    // left of or above the client area.
    return ClientRect(hwnd).Contains(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
  }

  void FocusChanged(HWND hwnd, bool focused) {
    if (!focused) SetPushed(hwnd, false);
    // Painting directly lets the parent see ODA_FOCUS as the action; a repaint through WM_PAINT
    // would report ODA_DRAWENTIRE.
    if (Kind(hwnd) == BS_OWNERDRAW)
      Paint(hwnd, ODA_FOCUS);
    else
      Redraw(hwnd);
    if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, focused ? BN_SETFOCUS : BN_KILLFOCUS);
  }

  void MouseDown(HWND hwnd, bool twice) {
    if (twice && (StyleOf(hwnd) & BS_NOTIFY)) NotifyCommand(hwnd, BN_DBLCLK);
    // The notification is sent synchronously, so the parent may have destroyed the button by now;
    // focus and capture must not go to a dead window.
    if (!IsWindow(hwnd)) return;
    SetFocus(hwnd);
    SetCapture(hwnd);
    SetPushed(hwnd, true);
  }

  void MouseUp(HWND hwnd, LPARAM lparam) {
    if (GetCapture() != hwnd) return;
    // Decided before ReleaseCapture, because the WM_CAPTURECHANGED it causes clears pushed_.
    const bool click = pushed_ && Inside(hwnd, lparam);
    ReleaseCapture();
    SetPushed(hwnd, false);
    if (click) Clicked(hwnd);
  }

  void SetPushed(HWND hwnd, bool pushed) {
    // WM_MOUSEMOVE calls this for each move under capture; without the early return every one
    // would repaint.
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    if (Kind(hwnd) == BS_OWNERDRAW)
      Paint(hwnd, ODA_SELECT);
    else
      Redraw(hwnd);
  }

  // The automatic check box toggles before the parent is told, so a handler that sends BM_GETCHECK
  // reads the new state. A plain BS_CHECKBOX leaves check_ to the parent. The notification stays
  // last, since its handler may destroy the window.
  void Clicked(HWND hwnd) {
    if (Kind(hwnd) == BS_AUTOCHECKBOX) {
      check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      Redraw(hwnd);
    }
    NotifyCommand(hwnd, BN_CLICKED);
  }

  UINT ItemState(HWND hwnd) const {
    UINT state = 0;
    if (pushed_) state |= ODS_SELECTED;
    if (HasFocus(hwnd)) state |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
    return state;
  }

  void Paint(HWND hwnd, UINT action) {
    PaintScope p(hwnd, font_.font());
    if (!p.ok()) return;
    if (Kind(hwnd) == BS_OWNERDRAW) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_BUTTON;
      dis.CtlID = static_cast<UINT>(GetWindowLongPtr(hwnd, GWLP_ID));
      dis.itemAction = action;
      dis.itemState = ItemState(hwnd);
      dis.hwndItem = hwnd;
      dis.hDC = p.dc();
      dis.rcItem = ClientRect(hwnd);
      // Sent while the PaintScope is alive: the parent may use hDC only during this message.
      // Without a parent nothing is drawn.
      if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    if (IsCheck(hwnd))
      PaintCheck(hwnd, p.canvas());
    else
      PaintPush(hwnd, p.canvas());
  }

  void PaintPush(HWND hwnd, gdi::Canvas& c) {
    const RECT r = ClientRect(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    UINT state = DFCS_BUTTONPUSH | (pushed_ ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE);
    DrawFrameControl(c, r, DFC_BUTTON, state);
    // The default button wears a second frame in the selection colour.
    if (enabled && Kind(hwnd) == BS_DEFPUSHBUTTON) {
      DrawFlatFrame(c, r, SysColor(gdi::COLOR_HIGHLIGHT));
      DrawFlatFrame(c, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                    SysColor(gdi::COLOR_HIGHLIGHT));
    }
    RECT text = r;
    if (pushed_) text = text.Offset(1, 1);
    DrawLabel(c, GetWindowText(hwnd), text, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE,
              SysColor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT));
    if (HasFocus(hwnd)) DrawFocusRect(c, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
  }

  void PaintCheck(HWND hwnd, gdi::Canvas& c) {
    const RECT r = ClientRect(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    c.FillRect(r, SysColor(gdi::COLOR_BTNFACE));
    // In a client area 20 pixels high the box starts at (20 - 13) / 2 = 3 and ends at 16.
    const int top = r.top + (r.Height() - kCheckSize) / 2;
    RECT box{r.left, top, r.left + kCheckSize, top + kCheckSize};
    UINT state = DFCS_BUTTONCHECK | (check_ == BST_CHECKED ? DFCS_CHECKED : 0) |
                 (pushed_ ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE);
    DrawFrameControl(c, box, DFC_BUTTON, state);
    RECT text{box.right + 4, r.top, r.right, r.bottom};
    const base::String caption = GetWindowText(hwnd);
    const unsigned format = gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    DrawLabel(c, caption, text, format,
              SysColor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT));
    if (!HasFocus(hwnd)) return;
    RECT extent = text;
    // DT_CALCRECT only measures, storing the caption's size in extent, so the focus rectangle can
    // hug the text. A caption 16 high in a height of 20 gives y = 2 and a rectangle from 1 to 19.
    c.DrawText(caption, extent, format | gdi::DT_CALCRECT);
    const int h = extent.Height();
    const int y = r.top + (r.Height() - h) / 2;
    DrawFocusRect(c, RECT{text.left - 1, y - 1, text.left + extent.Width() + 1, y + h + 1});
  }

  ControlFont font_;
  WPARAM check_ = BST_UNCHECKED;
  bool pushed_ = false;
};

}  // namespace

WNDPROC MakeButtonProc() {
  // The lambda shares ownership, so copies of the procedure work on the same Button, which lives
  // until the last copy is gone.
  auto button = std::make_shared<Button>();
  return [button](HWND h, UINT m, WPARAM w, LPARAM l) { return button->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
