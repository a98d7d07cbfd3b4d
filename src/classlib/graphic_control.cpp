/*
 * Lends controls a canvas for the length of one paint. WM_PAINT in the windowless control and
 * PaintWindow in the windowed one both go through PaintOn, which puts a canvas on the given
 * context, runs the virtual Paint and puts a detached canvas back. Detached canvases all share one
 * static surface.
 */
#include "classlib/graphic_control.h"

#include "platform/gdi/surface.h"
#include "platform/win/window.h"

namespace vt::classlib {

using namespace win;

namespace {

// What a detached canvas draws on: nothing, but its font still measures text. Main thread only.
gdi::Surface& EmptySurface() {
  static gdi::Surface surface;
  return surface;
}

}  // namespace

std::unique_ptr<TCanvas> DetachedCanvas() {
  return std::make_unique<TCanvas>(EmptySurface());
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(DetachedCanvas()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // Without a context in WParam nothing is drawn; either way the message ends here and does not
    // reach TControl.
    if (m.WParam) PaintOn(canvas_, reinterpret_cast<HDC>(m.WParam), *this, [this] { Paint(); });
    return;
  }
  TControl::WndProc(m);
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(DetachedCanvas()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
  TControlState state = ControlState();
  state.Include(TControlStateItem::csCustomPaint);
  SetControlState(state);
  PaintOn(canvas_, dc, *this, [this] { Paint(); });
  state.Exclude(TControlStateItem::csCustomPaint);
  SetControlState(state);
}

}  // namespace vt::classlib
