/*
 * Registers a dialog under "every-class" that shows static, edit, button, tab, list and progress
 * controls at work in one window. The session's request supplies the message, the report text and
 * the number of rows; what the user does goes back through the session's Choose and Close. Build
 * creates the controls and then announces "ready", after which Proc passes commands, notifications
 * and draw requests on to Command, Notify and Draw. The list and the report share one rectangle,
 * and the chosen tab decides which of them shows. The dialog object belongs to its window and is
 * deleted on WM_NCDESTROY.
 */
#include "every_class_dialog.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <string>

#include "base/text.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/system.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialog.h"
#include "platform/win/controls/draw.h"

namespace vt::win::e2e {

namespace {

// The captions and the cells of a row in FillList have this many entries, and the loops index them
// by it, so all three change together.
constexpr int kColumns = 4;

// Command and Notify tell the controls apart by these numbers. They start at 10, clear of IDOK and
// IDCANCEL, which the dialog manager sends by itself.
enum Id { kName = 10, kCopy = 11, kPicture = 12, kText = 13, kTab = 20, kList = 21, kReport = 22,
          kBar = 30, kSend = 100, kSave = 101, kClose = 102 };

HWND Make(HWND dialog, base::StringView cls, base::StringView text, DWORD style, RECT r, int id) {
  return CreateControl(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(),
                       r.Height(), dialog, id);
}

// The 32 x 32 picture: a red disc with a white bar, as an error sign is drawn.
gdi::Surface Picture() {
  gdi::Surface s(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Doubled coordinates put the centre between pixels 15 and 16: x runs from -31 to 31 in odd
      // steps, so the disc is symmetric and just touches the edges. Pixels outside it are not
      // written.
      const int dx = 2 * x - 31, dy = 2 * y - 31;
      if (dx * dx + dy * dy > 31 * 31) continue;
      // Rows 14 to 17 and columns 8 to 23 make a bar of 16 x 4 in the middle.
      const bool bar = y >= 14 && y < 18 && x >= 8 && x < 24;
      s.SetPixel(x, y, bar ? 0xFFFFFFFF : 0xFFC42B1C);
    }
  return s;
}

class EveryClass {
 public:
  explicit EveryClass(DialogSession& session) : s_(session) {}

  void Build() {
    const RECT screen = GetScreenRect();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    dialog_ = CreateWindowEx(0, u"Vell Tarvik", style, (screen.Width() - 526) / 2,
                             (screen.Height() - 429) / 2, 526, 429, nullptr,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
    s_.window = dialog_;
    const gdi::Surface picture = Picture();
    HWND icon = Make(dialog_, kStaticClass, u"", SS_BITMAP, RECT{9, 10, 41, 42}, kPicture);
    SendMessage(icon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(&picture));
    Make(dialog_, kStaticClass, base::FromUtf8(std::string(s_.request().GetOr("message"))), 0,
         RECT{51, 12, 509, 44}, kText);
    name_ = Make(dialog_, kEditClass, u"", WS_TABSTOP | WS_BORDER, kNameEdit, kName);
    copy_ = Make(dialog_, kButtonClass, u"Send a copy to me", WS_TABSTOP | BS_AUTOCHECKBOX,
                 kCheckBox, kCopy);
    BuildTabs();
    bar_ = Make(dialog_, kProgressClass, u"", 0, kProgress, kBar);
    // Progress is counted in thousandths, so an update with 625 fills the bar to 62.5 percent.
    SendMessage(bar_, PBM_SETRANGE32, 0, 1000);
    Make(dialog_, kButtonClass, u"Send", WS_TABSTOP | BS_DEFPUSHBUTTON, kSendButton, kSend);
    Make(dialog_, kButtonClass, u"Save", WS_TABSTOP | BS_OWNERDRAW, kSaveButton, kSave);
    Make(dialog_, kButtonClass, u"Close", WS_TABSTOP | BS_NOTIFY, kCloseButton, kClose);
    SetFocus(name_);
    // Each update sets an absolute position. One without a progress field counts as 0 and takes
    // the bar back to its start.
    s_.on_update = [this](const Fields& f) {
      SendMessage(bar_, PBM_SETPOS, std::stoi(std::string(f.GetOr("progress", "0"))), 0);
    };
    // "ready" goes out last, when every control exists and updates are handled. It carries the
    // client area's origin on the screen, from which a caller can work out where a control lies.
    POINT origin{0, 0};
    ClientToScreen(dialog_, &origin);
    s_.Choose("ready", Fields{{"x", std::to_string(origin.x)},
                              {"y", std::to_string(origin.y)},
                              {"probe_open", Inherited() ? "1" : "0"}});
  }

 private:
  // Whether the descriptor the caller names ("probe_fd", its /dev/null) reached this process.
  bool Inherited() const {
    const std::string_view fd = s_.request().GetOr("probe_fd");
    if (fd.empty()) return false;
    struct stat st;
    // An open descriptor is not enough, as its number may belong to another file here: it must be
    // the character device 1, 3, which is /dev/null on Linux. A request without "probe_fd" returns
    // false above.
    return fstat(std::stoi(std::string(fd)), &st) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == makedev(1, 3);
  }

  void BuildTabs() {
    tab_ = Make(dialog_, kTabControlClass, u"", WS_TABSTOP, kTabs, kTab);
    for (const char16_t* caption : {u"general", u"call stack", u"modules"}) {
      base::String text(caption);
      TCITEMW item;
      item.mask = TCIF_TEXT;
      item.pszText = text.data();
      SendMessage(tab_, TCM_INSERTITEMW, SendMessage(tab_, TCM_GETITEMCOUNT, 0, 0),
                  reinterpret_cast<LPARAM>(&item));
    }
    RECT page{0, 0, kTabs.Width(), kTabs.Height()};
    SendMessage(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    // The tab control answers relative to itself, but the list and the report are children of the
    // dialog, so the area is moved by the tab control's own position.
    page = page.Offset(kTabs.left, kTabs.top);
    page = RECT{page.left + 3, kListTop, page.right - 3, page.bottom - 3};
    // The rows are owner-drawn, so their painting arrives as WM_DRAWITEM and ends in DrawRow.
    list_ = Make(dialog_, kListViewClass, u"", WS_TABSTOP | WS_BORDER | WS_HSCROLL | LVS_REPORT |
                 LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, page, kList);
    // Mask and value are the same, so only this bit of the extended style changes.
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
    FillList();
    report_ = Make(dialog_, kEditClass, base::FromUtf8(std::string(s_.request().GetOr("report"))),
                   WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN,
                   page, kReport);
    // The first tab is current at the start and belongs to the list; Notify swaps the two later.
    ShowWindow(report_, SW_HIDE);
  }

  void FillList() {
    const char16_t* captions[] = {u"address", u"module", u"function", u"unit"};
    for (int i = 0; i < kColumns; ++i) {
      base::String caption(captions[i]);
      LVCOLUMNW col;
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.fmt = i == 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      col.pszText = caption.data();
      col.cx = 80;
      SendMessage(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
    const int rows = std::stoi(std::string(s_.request().GetOr("rows", "40")));
    for (int r = 0; r < rows; ++r) {
      char address[32];
      // Sixteen hex digits, 0x24 apart: row 2 is 0x401000 + 0x48, shown as 0000000000401048.
      std::snprintf(address, sizeof address, "%016llx", 0x401000ull + 0x24ull * r);
      base::String cells[] = {base::FromUtf8(address), u"velltarvik",
                              u"TFrmRSMain.Step" + base::FromUtf8(std::to_string(r)),
                              u"/work/src/app/main_window_steps_of_the_index_and_the_rows.cpp"};
      LVITEMW item;
      item.mask = LVIF_TEXT;
      item.iItem = r;
      item.pszText = cells[0].data();
      SendMessage(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      for (int c = 1; c < kColumns; ++c) {
        item.iSubItem = c;
        item.pszText = cells[c].data();
        SendMessage(list_, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      }
    }
    // The widths are set after the rows because LVSCW_AUTOSIZE measures the cells present. The
    // last column also takes the width the others leave.
    for (int c = 0; c < kColumns; ++c)
      SendMessage(list_, LVM_SETCOLUMNWIDTH, c,
                  c == kColumns - 1 ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE);
  }

  LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case WM_COMMAND:
        Command(LOWORD(w), HIWORD(w));
        return 0;
      case WM_NOTIFY:
        Notify(*reinterpret_cast<const NMHDR*>(l));
        return 0;
      case WM_DRAWITEM:
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
        return TRUE;
      // The WPARAM carries the device context to fill. Returning 1 says the background is done.
      case WM_ERASEBKGND: {
        auto canvas = CanvasFor(reinterpret_cast<HDC>(w));
        RECT r;
        GetClientRect(h, &r);
        canvas->FillRect(r, gdi::GetSysColor(gdi::COLOR_BTNFACE));
        return 1;
      }
      // Closing by the window's frame ends the dialog with the same "cancel" as Escape.
      case WM_CLOSE:
        Finish("cancel");
        return 0;
    }
    return DefWindowProc(h, m, w, l);
  }

  void Command(int id, int code) {
    // Edits and the Close button with BS_NOTIFY also send focus and change codes through
    // WM_COMMAND; only clicks count as choices.
    if (code != BN_CLICKED) return;
    switch (id) {
      case kSend:
        // Sending and saving report a choice and leave the dialog open; only the two cases that
        // call Finish end it.
        s_.Choose("send", Fields{{"name", base::ToUtf8(GetWindowText(name_))},
                                 {"copy", std::to_string(SendMessage(copy_, BM_GETCHECK, 0, 0))}});
        return;
      case kSave:
        s_.Choose("save");
        return;
      case kClose:
        return Finish("close");
      // No control has this identifier: it comes from the dialog manager when Escape is pressed.
      case static_cast<int>(IDCANCEL):
        return Finish("cancel");
    }
  }

  // The choice is reported before the window goes. DestroyWindow must stay last, since it leads to
  // WM_NCDESTROY, which deletes this object; no member may be used after it.
  void Finish(const char* choice) {
    s_.Close(choice);
    DestroyWindow(dialog_);
  }

  void Notify(const NMHDR& hdr) {
    if (hdr.idFrom == kTab && hdr.code == TCN_SELCHANGE) {
      const LRESULT index = SendMessage(tab_, TCM_GETCURSEL, 0, 0);
      // Index 1, "call stack", shows the report; 0 and 2 both show the list.
      ShowWindow(list_, index == 1 ? SW_HIDE : SW_SHOW);
      ShowWindow(report_, index == 1 ? SW_SHOW : SW_HIDE);
      s_.Choose("tab", Fields{{"index", std::to_string(index)}});
    } else if (hdr.idFrom == kList && hdr.code == NM_DBLCLK) {
      // NMHDR is the first member of the larger structure that a list's double click sends, so the
      // cast is valid for this code only. A double click below the last row gives the index -1.
      const auto& act = reinterpret_cast<const NMITEMACTIVATE&>(hdr);
      s_.Choose("row", Fields{{"index", std::to_string(act.iItem)}});
    }
  }

  void Draw(const DRAWITEMSTRUCT& dis) {
    auto c = CanvasFor(dis.hDC);
    // Two controls are owner-drawn, the Save button and the list; whatever is not a button is
    // drawn as a list row.
    if (dis.CtlType == ODT_BUTTON) {
      const UINT state = DFCS_BUTTONPUSH | ((dis.itemState & ODS_SELECTED) ? DFCS_PUSHED : 0);
      DrawFrameControl(*c, dis.rcItem, DFC_BUTTON, state);
      // DrawText gets a copy of the rectangle, so the item's own bounds remain for the focus
      // rectangle.
      RECT text = dis.rcItem;
      c->brush().style = gdi::BrushStyle::kClear;
      c->font().color = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
      c->DrawText(GetWindowText(dis.hwndItem), text, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
      const RECT r = dis.rcItem;
      if (dis.itemState & ODS_FOCUS)
        DrawFocusRect(*c, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
      return;
    }
    DrawRow(*c, dis);
  }

  // A call-stack row: on white, or in the selection colour; the address in the fixed font.
  void DrawRow(gdi::Canvas& c, const DRAWITEMSTRUCT& dis) {
    const bool selected = dis.itemState & ODS_SELECTED;
    c.FillRect(dis.rcItem, gdi::GetSysColor(selected ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_WINDOW));
    c.brush().style = gdi::BrushStyle::kClear;
    c.font().color = gdi::GetSysColor(selected ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_WINDOWTEXT);
    for (int col = 0; col < kColumns; ++col) {
      RECT cell;
      // The message takes the column in the top field and overwrites the structure with the cell's
      // rectangle.
      cell.top = col;
      SendMessage(list_, LVM_GETSUBITEMRECT, dis.itemID, reinterpret_cast<LPARAM>(&cell));
      char16_t buffer[128];
      LVITEMW item;
      item.iSubItem = col;
      item.pszText = buffer;
      // The limit includes the terminating null. The longest text FillList puts in, the unit path
      // with 61 characters, fits; longer text would be cut here before the ellipsis could apply.
      item.cchTextMax = 128;
      SendMessage(list_, LVM_GETITEMTEXTW, dis.itemID, reinterpret_cast<LPARAM>(&item));
      c.font().face = col == 0 ? u"Courier New" : u"Tahoma";
      RECT text{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
      c.DrawText(buffer, text, (col == 0 ? gdi::DT_RIGHT : gdi::DT_LEFT) | gdi::DT_VCENTER |
                                   gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS);
    }
    // Drawn after the cells so that the rectangle lies over them and follows the whole row.
    if (dis.itemState & ODS_FOCUS) DrawFocusRect(c, dis.rcItem);
  }

  DialogSession& s_;
  HWND dialog_ = nullptr;
  HWND name_ = nullptr;
  HWND copy_ = nullptr;
  HWND tab_ = nullptr;
  HWND list_ = nullptr;
  HWND report_ = nullptr;
  HWND bar_ = nullptr;
};

}  // namespace

void AddEveryClassDialog(DialogTable& table) {
  table["every-class"] = [](DialogSession& session) {
    // The dialog lives as long as its window; the window's end frees it.
    auto* dialog = new EveryClass(session);
    dialog->Build();
    // Build has set session.window by now. Passing null takes the current procedure out of the
    // window so that the wrapper below can call it.
    WNDPROC inner = SetWindowProc(session.window, nullptr);
    SetWindowProc(session.window, [dialog, inner](HWND h, UINT m, WPARAM w, LPARAM l) {
      const LRESULT r = CallWindowProc(inner, h, m, w, l);
      // The deletion follows the inner call because that procedure still uses the dialog while
      // handling this message, the last one a window receives.
      if (m == WM_NCDESTROY) delete dialog;
      return r;
    });
  };
}

}  // namespace vt::win::e2e
