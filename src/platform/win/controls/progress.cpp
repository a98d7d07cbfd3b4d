// "msctls_progress32": a flat bar filled from the left in the selection colour, in
// proportion to the position within the range (0 to 100 until PBM_SETRANGE says otherwise).
#include <algorithm>
#include <utility>

#include "platform/win/controls/control_base.h"

namespace vt::win::controls {

namespace {

// Keeps `low_` <= `pos_` <= `high_`: SetRange and SetPos both clamp, and other code in the class
// does not write these fields. Paint relies on it for a fill between nothing and the full width.
class Progress {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (HandleNonClient(msg, &result)) return result;
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        Paint(hwnd);
        return 0;
      case PBM_SETRANGE:
        // PBM_SETRANGE packs both limits into one parameter as unsigned 16-bit words, so each is 0
        // to 65535. Larger or negative limits need PBM_SETRANGE32.
        return SetRange(hwnd, LOWORD(static_cast<uintptr_t>(lparam)),
                        HIWORD(static_cast<uintptr_t>(lparam)));
      case PBM_SETRANGE32:
        return SetRange(hwnd, static_cast<int>(wparam), static_cast<int>(lparam));
      case PBM_GETRANGE:
        return wparam ? low_ : high_;
      case PBM_SETPOS:
        return SetPos(hwnd, static_cast<int>(wparam));
      case PBM_DELTAPOS:
        return SetPos(hwnd, pos_ + static_cast<int>(wparam));
      case PBM_SETSTEP:
        return std::exchange(step_, static_cast<int>(wparam));
      // With the range 0 to 100 and step 10, position 95 gives 105, which is 5 past the end, so
      // the bar goes to 5. Reaching exactly 100 does not wrap.
      case PBM_STEPIT:
        // Stepping past the end wraps round to the start, as on Windows.
        return SetPos(hwnd, pos_ + step_ > high_ ? low_ + (pos_ + step_ - high_) : pos_ + step_);
      case PBM_GETPOS:
        return pos_;
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  LRESULT SetRange(HWND hwnd, int low, int high) {
    // Taken before the fields change, as the caller gets the previous range back, 16 bits for each
    // limit.
    const LRESULT old = MAKELPARAM(low_, high_);
    low_ = low;
    // A high limit below the low one is raised to it, giving an empty range rather than a reversed
    // one, which std::clamp would not accept.
    high_ = std::max(low, high);
    pos_ = std::clamp(pos_, low_, high_);
    Redraw(hwnd);
    return old;
  }

  // Returns the previous position, which PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT pass on. A value
  // outside the range stops at the nearer limit, and an unchanged position costs no redraw.
  LRESULT SetPos(HWND hwnd, int pos) {
    const int old = pos_;
    pos_ = std::clamp(pos, low_, high_);
    if (pos_ != old) Redraw(hwnd);
    return old;
  }

  void Paint(HWND hwnd) {
    PaintScope p(hwnd, gdi::Font());
    if (!p.ok()) return;
    gdi::Canvas& c = p.canvas();
    const RECT r = ClientRect(hwnd);
    c.FillRect(r, SysColor(gdi::COLOR_WINDOW));
    DrawFlatFrame(c, r, SysColor(gdi::COLOR_BTNSHADOW));
    const RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    // An empty range would divide by zero below; the bar is then left unfilled.
    if (inner.IsEmpty() || high_ == low_) return;
    // With 200 pixels inside, range 0 to 100 and position 25, this gives 200 * 25 / 100 = 50. The
    // product is 64-bit because a wide range would overflow an int.
    const int filled =
        static_cast<int>(int64_t{inner.Width()} * (pos_ - low_) / (int64_t{high_} - low_));
    c.FillRect(RECT{inner.left, inner.top, inner.left + filled, inner.bottom},
               SysColor(gdi::COLOR_HIGHLIGHT));
  }

  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  int step_ = 10;
};

}  // namespace

WNDPROC MakeProgressProc() {
  // Each call makes a separate state, so every control needs its own call. Copies of the returned
  // procedure share that state, which lives as long as the last copy.
  auto control = std::make_shared<Progress>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
