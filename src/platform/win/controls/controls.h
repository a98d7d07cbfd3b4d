// The standard window classes: "Button", "Static", "Edit", "SysTabControl32",
// "SysListView32" (report view) and "msctls_progress32", self-drawn in one plain look, with
// the messages, styles and notifications of their Windows namesakes and the same values.
// Controls draw their text through the gdi text interface in the font WM_SETFONT gives them.
#pragma once

#include "base/text.h"
#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "platform/win/window.h"

namespace vt::win {

inline constexpr char16_t kButtonClass[] = u"Button";
inline constexpr char16_t kStaticClass[] = u"Static";
inline constexpr char16_t kEditClass[] = u"Edit";
inline constexpr char16_t kTabControlClass[] = u"SysTabControl32";
inline constexpr char16_t kListViewClass[] = u"SysListView32";
inline constexpr char16_t kProgressClass[] = u"msctls_progress32";

// Creates a window of one of the classes above (matched without regard to case) as
// CreateWindowEx does; `id` becomes its GWLP_ID. Null for an unknown class.
HWND CreateControl(DWORD ex_style, base::StringView class_name, base::StringView text, DWORD style,
                   int x, int y, int width, int height, HWND parent, int id);
// The class a window was created with by CreateControl; empty for any other window.
base::String GetControlClass(HWND hwnd);

// Brushes are plain colours here: nothing to select or delete.
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
COLORREF BrushColor(HBRUSH brush);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);

// Notifications that carry more than WM_COMMAND can.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

// Owner drawing (WM_DRAWITEM).
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_LISTVIEW = 102;
inline constexpr UINT ODA_DRAWENTIRE = 0x1;
inline constexpr UINT ODA_SELECT = 0x2;
inline constexpr UINT ODA_FOCUS = 0x4;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;   // the control's client coordinates
  RECT rcItem;
  uintptr_t itemData = 0;
};

// "Button".
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;  // wParam: the style; lParam: redraw
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0x0;
inline constexpr WPARAM BST_CHECKED = 0x1;
inline constexpr LRESULT BST_PUSHED = 0x4;
inline constexpr LRESULT BST_FOCUS = 0x8;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_DBLCLK = 5;
inline constexpr WORD BN_SETFOCUS = 6;  // with BS_NOTIFY
inline constexpr WORD BN_KILLFOCUS = 7;

// "Static".
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr WPARAM IMAGE_BITMAP = 0;
// lParam: a const gdi::Surface* that the control copies (null removes the picture).
inline constexpr UINT STM_SETIMAGE = 0x0172;

// "Edit".
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NOHIDESEL = 0x100;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr UINT EM_GETSEL = 0x00B0;  // wParam, lParam: DWORD* start, end (may be null)
inline constexpr UINT EM_SETSEL = 0x00B1;  // start, end; -1 as start deselects, -1 as end = all
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_REPLACESEL = 0x00C2;  // lParam: const char16_t*, zero-terminated
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_VSCROLL = 0x0602;

// "SysTabControl32".
inline constexpr UINT TCIF_TEXT = 0x0001;
struct TCITEMW {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char16_t* pszText = nullptr;  // for TCM_GETITEMW, a buffer of cchTextMax units
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_DELETEITEM = 0x1308;
inline constexpr UINT TCM_DELETEALLITEMS = 0x1309;
inline constexpr UINT TCM_GETITEMRECT = 0x130A;
inline constexpr UINT TCM_GETCURSEL = 0x130B;
inline constexpr UINT TCM_SETCURSEL = 0x130C;  // selects without notifying, as on Windows
inline constexpr UINT TCM_ADJUSTRECT = 0x1328;  // wParam FALSE: window rect to display area
inline constexpr UINT TCM_GETITEMW = 0x133C;
inline constexpr UINT TCM_SETITEMW = 0x133D;
inline constexpr UINT TCM_INSERTITEMW = 0x133E;
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
inline constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);  // non-zero answer refuses

// "SysListView32" in report view.
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;
inline constexpr UINT LVCF_FMT = 0x1;
inline constexpr UINT LVCF_WIDTH = 0x2;
inline constexpr UINT LVCF_TEXT = 0x4;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
inline constexpr UINT LVIF_TEXT = 0x1;
inline constexpr UINT LVIF_PARAM = 0x4;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
struct LVITEMW {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
inline constexpr UINT LVM_GETITEMCOUNT = 0x1004;
inline constexpr UINT LVM_DELETEALLITEMS = 0x1009;
inline constexpr UINT LVM_GETNEXTITEM = 0x100C;  // wParam: start (-1: from the top); lParam LVNI_*
inline constexpr UINT LVM_GETITEMRECT = 0x100E;  // lParam: RECT*; its left holds LVIR_*
inline constexpr UINT LVM_ENSUREVISIBLE = 0x1013;
inline constexpr UINT LVM_SCROLL = 0x1014;  // lParam: pixels down (whole rows)
inline constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
inline constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;  // lParam: pixels or LVSCW_*
inline constexpr UINT LVM_GETTOPINDEX = 0x1027;
inline constexpr UINT LVM_GETCOUNTPERPAGE = 0x1028;
inline constexpr UINT LVM_SETITEMSTATE = 0x102B;  // wParam: item (-1: all); lParam: LVITEMW*
inline constexpr UINT LVM_GETITEMSTATE = 0x102C;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;  // wParam: mask (0: all); lParam
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;
inline constexpr UINT LVM_GETSUBITEMRECT = 0x1038;  // wParam: item; lParam: RECT*, top = column
inline constexpr UINT LVM_INSERTCOLUMNW = 0x1061;
inline constexpr UINT LVM_GETITEMTEXTW = 0x1073;
inline constexpr UINT LVM_SETITEMTEXTW = 0x1074;
inline constexpr UINT LVM_INSERTITEMW = 0x104D;
inline constexpr LPARAM LVNI_ALL = 0x0;
inline constexpr LPARAM LVNI_FOCUSED = 0x1;
inline constexpr LPARAM LVNI_SELECTED = 0x2;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr LPARAM LVSCW_AUTOSIZE = -1;
inline constexpr LPARAM LVSCW_AUTOSIZE_USEHEADER = -2;
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

// "msctls_progress32".
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;  // lParam: MAKELPARAM(low, high)
inline constexpr UINT PBM_SETPOS = WM_USER + 2;    // returns the previous position
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam low, lParam high
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: the low end, else the high
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

}  // namespace vt::win
