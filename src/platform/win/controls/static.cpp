// "Static": text, word-wrapped unless SS_LEFTNOWORDWRAP, aligned by SS_LEFT, SS_CENTER or
// SS_RIGHT; or, with SS_BITMAP, a picture given by STM_SETIMAGE. The parent may choose the
// colours through WM_CTLCOLORSTATIC.
#include <optional>

#include "platform/gdi/blit.h"
#include "platform/win/controls/control_base.h"

namespace vt::win::controls {

namespace {

// One instance serves one window and keeps its font and picture; the text itself stays with the
// window and is fetched at each paint.
class Static {
 public:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (HandleNonClient(msg, &result) || font_.Handle(hwnd, msg, wparam, lparam, &result))
      return result;
    switch (msg) {
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      case WM_NCHITTEST:
        // Lets mouse input go to the window underneath, so a label does not swallow clicks.
        return HTTRANSPARENT;
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        Paint(hwnd);
        return 0;
      case WM_SETTEXT:
        // The default procedure stores the new text, so it has to run before the redraw that will
        // read it.
        DefWindowProc(hwnd, msg, wparam, lparam);
        Redraw(hwnd);
        return TRUE;
      case WM_ENABLE:
        // The default text colour depends on whether the control is enabled.
        Redraw(hwnd);
        return 0;
      case STM_SETIMAGE: {
        const auto* image = reinterpret_cast<const gdi::Surface*>(lparam);
        if (wparam != IMAGE_BITMAP) return 0;
        // A null image removes the picture. Otherwise the control keeps a Surface object of its
        // own, so it does not hold on to the caller's pointer. Image types other than IMAGE_BITMAP
        // are turned away above and leave the current picture in place.
        picture_ = image ? std::optional<gdi::Surface>(*image) : std::nullopt;
        Redraw(hwnd);
        return 0;
      }
    }
    return DefWindowProc(hwnd, msg, wparam, lparam);
  }

 private:
  void Paint(HWND hwnd) {
    PaintScope p(hwnd, font_.font());
    if (!p.ok()) return;
    gdi::Canvas& c = p.canvas();
    HWND parent = GetParent(hwnd);
    // Must come before WM_CTLCOLORSTATIC: it is the default that the parent's handler may replace
    // with SetTextColor on the same DC. The label below reads the colour back from the DC for that
    // reason.
    p.dc()->text_color = SysColor(IsWindowEnabled(hwnd) ? gdi::COLOR_WINDOWTEXT
                                                        : gdi::COLOR_GRAYTEXT);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(
                                parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(p.dc()),
                                reinterpret_cast<LPARAM>(hwnd)))
                          : nullptr;
    const RECT r = ClientRect(hwnd);
    // A null answer, or no parent at all, means the button face colour. The test is on the handle,
    // as a black brush is not null.
    c.FillRect(r, brush ? BrushColor(brush) : SysColor(gdi::COLOR_BTNFACE));
    const DWORD style = StyleOf(hwnd);
    // The type is a number in the style's low bits, not a set of flags, so it is masked out and
    // compared as a whole. A picture control does not draw its window text, even while no picture
    // is set.
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
      PaintPicture(c, r, style);
      return;
    }
    DrawLabel(c, GetWindowText(hwnd), r, TextFormat(style), p.dc()->text_color);
  }

  static unsigned TextFormat(DWORD style) {
    unsigned format = 0;
    switch (style & SS_TYPEMASK) {
      case SS_CENTER:
        format = gdi::DT_CENTER | gdi::DT_WORDBREAK;
        break;
      case SS_RIGHT:
        format = gdi::DT_RIGHT | gdi::DT_WORDBREAK;
        break;
      case SS_LEFTNOWORDWRAP:
        format = gdi::DT_LEFT;
        break;
      // Takes SS_LEFT and any type without a case of its own.
      default:
        format = gdi::DT_LEFT | gdi::DT_WORDBREAK;
    }
    // Without SS_NOPREFIX, an ampersand in the text marks the next character as a mnemonic instead
    // of being shown.
    if (style & SS_NOPREFIX) format |= gdi::DT_NOPREFIX;
    return format | gdi::DT_EXPANDTABS;
  }

  // Alpha-blended over the face, at the top left or centred with SS_CENTERIMAGE.
  void PaintPicture(gdi::Canvas& c, const RECT& r, DWORD style) {
    if (!picture_) return;
    const int w = picture_->Width(), h = picture_->Height();
    int x = r.left, y = r.top;
    if (style & SS_CENTERIMAGE) {
      // A picture 40 wide in an area of 100 starts at 30. One 140 wide starts at -20, so it sticks
      // out equally on both sides.
      x += (r.Width() - w) / 2;
      y += (r.Height() - h) / 2;
    }
    gdi::BlendFunction bf;
    bf.alpha_format = gdi::kAcSrcAlpha;
    // Source and target have the same size, so the picture is not scaled to the control.
    c.AlphaBlend(RECT{x, y, x + w, y + h}, *picture_, RECT{0, 0, w, h}, bf);
  }

  ControlFont font_;
  std::optional<gdi::Surface> picture_;
};

}  // namespace

WNDPROC MakeStaticProc() {
  // The state is shared between copies of the returned procedure and goes away with the last of
  // them.
  auto control = std::make_shared<Static>();
  return [control](HWND h, UINT m, WPARAM w, LPARAM l) { return control->Proc(h, m, w, l); };
}

}  // namespace vt::win::controls
