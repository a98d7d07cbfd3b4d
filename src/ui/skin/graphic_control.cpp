/*
 * Turns control messages into notification hooks and paints windowless controls through an
 * off-screen buffer. A paint message goes from WndProc to PaintMessage, which sizes the back
 * buffer and hands the message to the base class, whose painting ends in Paint and its block copy.
 * RepaintControl and Paint share need_capture_: the first clears it when a cached background can
 * serve, the second sets it again, so a skipped capture holds for one paint. PrepareBackBuffer
 * reads that flag, so it has to run before Paint.
 */
#include "ui/skin/graphic_control.h"

#include "classlib/win_control.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;

bool SameRect(const TRect& a, const TRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TCustomGraphicControl::TCustomGraphicControl(TComponent* owner) : TGraphicControl(owner) {}

void TCustomGraphicControl::WndProc(TMessage& m) {
  TGraphicControl::WndProc(m);
  switch (m.Msg) {
    case CM_MOUSEENTER:
      DoMouseEnter();
      break;
    case CM_MOUSELEAVE:
      DoMouseLeave();
      break;
    case CM_FONTCHANGED:
      DoFontChanged();
      break;
    case CM_TEXTCHANGED:
      DoTextChanged();
      break;
    case CM_VISIBLECHANGED:
      DoVisibleChanged();
      break;
  }
}

void TCustomGraphicControl::RepaintControl() {
  if (!Loading()) Repaint();
}

bool TCustomGraphicControl::ResetBounds() {
  const TRect before = BoundsRect();
  SetBounds(Left(), Top(), Width(), Height());
  return SameRect(before, BoundsRect());
}

void TCustomGraphicControl::AdjustSizeAndRepaint() {
  const TAlign align = Align();
  const bool sized = AutoSize() && align != TAlign::alClient && align != TAlign::alCustom;
  // The order matters: ResetBounds runs only for a sized control that is not loading, and a false
  // result means the bounds changed and no extra repaint is asked for here.
  if (!sized || Loading() || ResetBounds()) RepaintControl();
}

void TCustomGraphicControl::AdjustBounds() {
  if (Loading()) return;
  if (ResetBounds()) RepaintControl();
}

TVellGraphicControl::TVellGraphicControl(TComponent* owner)
    : TCustomGraphicControl(owner),
      background_(std::make_unique<TBitmap>()),
      back_buffer_(std::make_unique<TBitmap>()) {
  SetOpaque(true);
}

TVellGraphicControl::~TVellGraphicControl() = default;

void TVellGraphicControl::SetOpaque(bool opaque) {
  TControlStyle style = ControlStyle();
  if (opaque)
    style.Include(TControlStyleItem::csOpaque);
  else
    style.Exclude(TControlStyleItem::csOpaque);
  SetControlStyle(style);
}

void TVellGraphicControl::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  SetOpaque(!value);
  if (Designing())
    Invalidate();
  else
    RepaintControl();
}

void TVellGraphicControl::WndProc(TMessage& m) {
  if (m.Msg == win::WM_PAINT) {
    PaintMessage(reinterpret_cast<win::HDC>(m.WParam));
    return;
  }
  TCustomGraphicControl::WndProc(m);
}

void TVellGraphicControl::PaintMessage(win::HDC dc) {
  if (!dc || Width() <= 1 || Height() <= 1) return;
  // PrepareBackBuffer takes its fill area from the buffer's size, so the size must be right before
  // Paint runs.
  back_buffer_->SetSize(Width(), Height());
  // The base class attaches the control's canvas to the context for the length of Paint.
  TMessage paint{win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0, 0};
  // Names the base version, since the virtual WndProc would send WM_PAINT straight back here
  // without end.
  TCustomGraphicControl::WndProc(paint);
}

void TVellGraphicControl::Paint() {
  Canvas().BitBlt(0, 0, Width(), Height(), back_buffer_->Surface(), 0, 0);
  if (transparent_) {
    need_capture_ = true;
    SetOpaque(false);
  }
}

void TVellGraphicControl::RepaintControl() {
  // With an empty cache the flag stays as it is, so the first transparent paint still captures.
  if (!Designing() && transparent_ && !background_->Empty()) {
    need_capture_ = false;
    SetOpaque(true);
  }
  TCustomGraphicControl::RepaintControl();
}

void TVellGraphicControl::PrepareBackBuffer() {
  TCanvas& canvas = back_buffer_->Canvas();
  canvas.brush().style = gdi::BrushStyle::kSolid;
  const gdi::Rect whole{0, 0, back_buffer_->Width(), back_buffer_->Height()};
  if (!transparent_) {
    canvas.FillRect(whole, Color());
    return;
  }
  if (need_capture_) CaptureParentBackground();
  canvas.BitBlt(0, 0, whole.right, whole.bottom, background_->Surface(), 0, 0);
}

void TVellGraphicControl::CaptureParentBackground() {
  TWinControl* parent = Parent();
  if (!parent) return;
  background_->SetSize(Width(), Height());
  TControlState state = parent->ControlState();
  state.Include(TControlStateItem::csPaintCopy);
  parent->SetControlState(state);
  TCanvas& canvas = background_->Canvas();
  const int saved = canvas.SaveDC();
  try {
    // Shifts the parent's drawing so that the control's corner lands on the bitmap's origin: for a
    // control at (30, 12), parent pixel (30, 12) falls on (0, 0).
    canvas.SetViewportOrg(-Left(), -Top());
    // Clip coordinates follow the origin just set, so this comes second and is given in the
    // parent's client coordinates.
    canvas.IntersectClipRect({0, 0, parent->ClientWidth(), parent->ClientHeight()});
    win::WindowDC dc = DCOfCanvas(canvas);
    parent->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(&dc));
    parent->PaintWindow(&dc);
  } catch (...) {
    // A parent that cannot paint leaves the cache as it was.
  }
  // Reached after an exception too; otherwise the shifted origin and the clip would stay on the
  // cache's canvas.
  canvas.RestoreDC(saved);
  // Read afresh, because painting may have changed other flags that the earlier copy would
  // overwrite.
  state = parent->ControlState();
  state.Exclude(TControlStateItem::csPaintCopy);
  parent->SetControlState(state);
}

void TVellGraphicControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomGraphicControl::MouseDown(button, shift, x, y);
  TWinControl* parent = Parent();
  if (NeedSupportFocuse && parent && !parent->Focused()) parent->SetFocus();
}

void TVellGraphicControl::DoVisibleChanged() {
  if (Visible()) RepaintControl();
  TCustomGraphicControl::DoVisibleChanged();
}

}  // namespace vt::skin
