// "SysTabControl32": one row of tabs above a framed page. A click on a tab or the arrow keys
// select it; the parent hears TCN_SELCHANGING (a non-zero answer keeps the old tab) and
// TCN_SELCHANGE. TCM_SETCURSEL selects without notifying, as on Windows.
#include <algorithm>
#include <vector>

#include "platform/win/controls/control_base.h"
#include "platform/win/controls/draw.h"

namespace vt::win::controls {

namespace {

constexpr int kTabPadding = 6;
constexpr int kMinTabWidth = 42;

// `param` is a value of the caller's, handed back by TCM_GETITEMW and not interpreted here.
struct Tab {
  base::String text;
  LPARAM param = 0;
};

// `selected_` is -1 exactly while there are no tabs, and otherwise a valid index; each method that
// adds, removes or selects tabs keeps it so. Selection by the user goes through Choose, which
// notifies the parent, while the TCM_* messages change it silently.
class TabControl {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    hwnd_ = hwnd;
    LRESULT result = 0;
    if (HandleNonClient(msg, &result) || font_.Handle(hwnd, msg, wparam, lparam, &result))
      return result;
    switch (msg) {
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        Paint();
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        // The focus rectangle on the chosen tab comes and goes with the focus.
        Redraw(hwnd);
        return 0;
      case WM_LBUTTONDOWN: {
        const int hit = TabAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        // A press beside the tabs or on the page neither takes the focus nor changes the
        // selection.
        if (hit >= 0) {
          SetFocus(hwnd);
          Choose(hit);
        }
        return 0;
      }
      case WM_KEYDOWN:
        // With no tabs the upper bound would be -1, below the lower one, which std::clamp does not
        // allow. At either end the clamp returns the current tab, and Choose then does nothing.
        if ((wparam == VK_LEFT || wparam == VK_RIGHT) && !tabs_.empty())
          Choose(std::clamp(selected_ + (wparam == VK_LEFT ? -1 : 1), 0, Count() - 1));
        return 0;
      case TCM_GETITEMCOUNT:
        return Count();
      case TCM_INSERTITEMW:
        return Insert(static_cast<int>(wparam), reinterpret_cast<const TCITEMW*>(lparam));
      case TCM_SETITEMW:
        return SetItem(static_cast<int>(wparam), reinterpret_cast<const TCITEMW*>(lparam));
      case TCM_GETITEMW:
        return GetItem(static_cast<int>(wparam), reinterpret_cast<TCITEMW*>(lparam));
      case TCM_DELETEITEM:
        return Delete(static_cast<int>(wparam));
      case TCM_DELETEALLITEMS:
        tabs_.clear();
        selected_ = -1;
        Redraw(hwnd);
        return TRUE;
      case TCM_GETCURSEL:
        return selected_;
      case TCM_SETCURSEL: {
        const int old = selected_;
        // An invalid index returns -1 and keeps the current selection, rather than clearing it.
        if (static_cast<int>(wparam) < 0 || static_cast<int>(wparam) >= Count()) return -1;
        selected_ = static_cast<int>(wparam);
        Redraw(hwnd);
        return old;
      }
      case TCM_GETITEMRECT: {
        if (static_cast<int>(wparam) < 0 || static_cast<int>(wparam) >= Count() || !lparam)
          return FALSE;
        *reinterpret_cast<RECT*>(lparam) = TabRect(static_cast<int>(wparam));
        return TRUE;
      }
      case TCM_ADJUSTRECT:
        if (lparam) Adjust(wparam != 0, *reinterpret_cast<RECT*>(lparam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  int Count() const { return static_cast<int>(tabs_.size()); }
  // Text height plus 10: a font 13 high gives a strip of 23. TabRect, Adjust and Paint all build
  // on this value, so the tabs, the page and its frame move together.
  int StripHeight() {
    return gdi::DefaultTextEngine()->Metrics(font_.font()).height + 2 * kTabPadding - 2;
  }

  // The display area from the window's rectangle (larger false) or back (larger true).
  void Adjust(bool larger, RECT& r) {
    // Both directions use the same margins and so undo each other. With a strip of 23, a window of
    // {0, 0, 200, 100} has the display area {2, 25, 198, 98}, and the reverse call returns the
    // original.
    const int top = StripHeight() + 2;
    if (larger)
      r = RECT{r.left - 2, r.top - top, r.right + 2, r.bottom + 2};
    else
      r = RECT{r.left + 2, r.top + top, r.right - 2, r.bottom - 2};
  }

  RECT TabRect(int index) {
    int x = 2;
    for (int i = 0; i < index; ++i) x += TabWidth(i);
    const bool chosen = index == selected_;
    // The chosen tab is enlarged by 2 pixels at the left, right and top, and by 1 at the bottom,
    // where it covers the page's frame. With tabs 50 wide, the second spans 52 to 102 normally and
    // 50 to 104 when chosen.
    return RECT{x - (chosen ? 2 : 0), chosen ? 0 : 2, x + TabWidth(index) + (chosen ? 2 : 0),
                StripHeight() + (chosen ? 1 : 0)};
  }

  int TabWidth(int index) {
    const int text = gdi::DefaultTextEngine()->Width(font_.font(), tabs_[index].text);
    // A text 40 pixels wide gives 40 + 12 + 4 = 56; one of 20 would give 36 and is raised to the
    // minimum of 42.
    return std::max(kMinTabWidth, text + 2 * kTabPadding + 4);
  }

  int TabAt(POINT p) {
    for (int i = 0; i < Count(); ++i)
      if (TabRect(i).Contains(p)) return i;
    return -1;
  }

  void Choose(int index) {
    // Choosing the current tab again is not a change, so the parent hears nothing.
    if (index == selected_) return;
    NMHDR hdr;
    // Asked before anything changes, so a refusal needs no undoing.
    if (NotifyParent(hwnd_, hdr, TCN_SELCHANGING)) return;
    // The parent's handler ran in between and may have destroyed the window or deleted tabs, so
    // both are checked again before the index is stored.
    if (!IsWindow(hwnd_) || index >= Count()) return;
    selected_ = index;
    Redraw(hwnd_);
    // Sent after `selected_` is updated, so a handler that asks for TCM_GETCURSEL gets the new
    // tab.
    NotifyParent(hwnd_, hdr, TCN_SELCHANGE);
  }

  LRESULT Insert(int index, const TCITEMW* item) {
    if (!item || index < 0) return -1;
    // An index past the end appends; the caller gets the real position back.
    index = std::min(index, Count());
    Tab tab;
    if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
    tab.param = item->lParam;
    tabs_.insert(tabs_.begin() + index, std::move(tab));
    // The first tab becomes the selected one without a notification. Later, a tab inserted at or
    // before the selected one moves it along: with tab 1 selected, inserting at 1 makes it 2,
    // still the same tab.
    if (selected_ < 0)
      selected_ = 0;
    else if (index <= selected_)
      ++selected_;
    Redraw(hwnd_);
    return index;
  }

  LRESULT SetItem(int index, const TCITEMW* item) {
    if (!item || index < 0 || index >= Count()) return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText) tabs_[index].text = item->pszText;
    Redraw(hwnd_);
    return TRUE;
  }

  LRESULT GetItem(int index, TCITEMW* item) const {
    if (!item || index < 0 || index >= Count()) return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
      const base::String& t = tabs_[index].text;
      // Leaves room for the terminator: a buffer of 8 takes at most 7 characters. A null or
      // zero-sized buffer skips the text, but `lParam` is still filled in.
      const size_t n = std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(t.begin(), n, item->pszText);
      item->pszText[n] = 0;
    }
    item->lParam = tabs_[index].param;
    return TRUE;
  }

  LRESULT Delete(int index) {
    if (index < 0 || index >= Count()) return FALSE;
    tabs_.erase(tabs_.begin() + index);
    // Removing a tab before the selected one shifts the index down so it stays on the same tab:
    // selected 2, deleting 0 gives 1. If the selected tab itself goes, its successor takes over,
    // or the one before it if it was last; deleting the only tab gives -1. No notification is
    // sent.
    if (index < selected_ || selected_ >= Count()) --selected_;
    if (selected_ < 0 && Count()) selected_ = 0;
    Redraw(hwnd_);
    return TRUE;
  }

  void Paint() {
    PaintScope p(hwnd_, font_.font());
    if (!p.ok()) return;
    gdi::Canvas& c = p.canvas();
    const RECT r = ClientRect(hwnd_);
    const int strip = StripHeight();
    c.FillRect(r, SysColor(gdi::COLOR_BTNFACE));
    // The frame begins at the strip's lower edge, on the line that the chosen tab will cover.
    DrawFlatFrame(c, RECT{r.left, strip, r.right, r.bottom}, SysColor(gdi::COLOR_BTNSHADOW));
    for (int i = 0; i < Count(); ++i) {
      if (i == selected_) continue;
      PaintTab(c, i, false);
    }
    // Painted last because it overlaps its neighbours by 2 pixels and must lie on top of them and
    // of the page's frame.
    if (selected_ >= 0) PaintTab(c, selected_, true);
  }

  void PaintTab(gdi::Canvas& c, int index, bool chosen) {
    const RECT t = TabRect(index);
    c.FillRect(t, SysColor(gdi::COLOR_BTNSHADOW));
    // The tab is first filled with the border colour, and the face then leaves a one-pixel
    // outline. The chosen tab has no bottom line, so it looks open towards the page.
    const RECT face{t.left + 1, t.top + 1, t.right - 1, t.bottom - (chosen ? 0 : 1)};
    c.FillRect(face, SysColor(chosen ? gdi::COLOR_WINDOW : gdi::COLOR_BTNFACE));
    const unsigned format = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    DrawLabel(c, tabs_[index].text, face, format, SysColor(gdi::COLOR_BTNTEXT));
    if (chosen && HasFocus(hwnd_))
      DrawFocusRect(c, RECT{face.left + 2, face.top + 2, face.right - 2, face.bottom - 2});
  }

  HWND hwnd_ = nullptr;
  ControlFont font_;
  std::vector<Tab> tabs_;
  int selected_ = -1;
};

}  // namespace

WNDPROC MakeTabControlProc() {
  // A fresh TabControl per call: tabs, font and selection belong to one window and must not be
  // shared with another.
  auto control = std::make_shared<TabControl>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
