/*
 * Links direct-drawn controls to their TVellDirectForm, keeps the pixels beneath them and turns
 * mouse messages into pressed and hot flags. SetParent finds the form, and SaveBackground copies
 * the area given by CalcFormRect, which the form puts back before it draws the control again. The
 * mouse handlers change a flag and call RedrawState, which goes through the form and returns to
 * DrawState; without a form nothing is redrawn. A background has to be saved before the control
 * draws, or its own look would be part of the copy.
 */
#include "ui/direct/direct_control.h"

#include "platform/win/window.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using classlib::TControl;
using classlib::TMouseButton;
using classlib::TShiftState;
using classlib::TWinControl;

namespace {

// The host form: a form at the top of the tree.
bool IsHost(const TControl* control) {
  return control && !control->Parent() && dynamic_cast<const classlib::TCustomForm*>(control);
}

bool InsideClient(const TControl& control, int x, int y) {
  return control.ClientRect().Contains({x, y});
}

}  // namespace

// Tests the ancestors only; callers check the control's own Visible themselves. The walk ends
// below the host form, so a control deeper in the tree counts as showing even while the host is
// still hidden.
bool IsControlShowing(const TControl* control) {
  if (control->Designing()) return false;
  for (const TControl* p = control->Parent(); p; p = p->Parent()) {
    if (!p->Visible()) return false;
    if (IsHost(p->Parent())) return true;
  }
  return true;
}

// Tells whether the saved background may be used. A hidden ancestor other than the host rules it
// out.
bool FitsInAncestors(const TControl* control) {
  if (control->Designing()) return false;
  bool fits = true;
  for (const TControl* p = control->Parent(); p; p = p->Parent()) {
    if (!IsHost(p) && !p->Visible()) return false;
    // The direct parent is exempt from the size test. A control 200 wide fails if its grandparent
    // is 150 wide, but not if only its parent is.
    if (p != control->Parent() &&
        (p->Width() < control->Width() || p->Height() < control->Height()))
      fits = false;
    if (IsHost(p)) break;
  }
  return fits;
}

// Adds up the offsets of the parents below the direct form. A control at 5 in a panel at 20 gives
// 25; the form's own position is not added, as the bitmap starts at the form's corner.
TRect FormRectOf(const TControl* control) {
  int dx = 0, dy = 0;
  for (const TControl* p = control->Parent(); p && !dynamic_cast<const TVellDirectForm*>(p);
       p = p->Parent()) {
    dx += p->Left();
    dy += p->Top();
  }
  return control->BoundsRect().Offset(dx, dy);
}

// The windowless base.

TVellDirectControl::TVellDirectControl(TComponent* owner)
    : TGraphicControl(owner), saved_background_(std::make_unique<TPngImage>()) {}

TVellDirectControl::~TVellDirectControl() = default;

// Takes over the form that the parent knows at this moment. If a parent control has none yet, its
// SetDirectForm passes the form down later.
void TVellDirectControl::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  if (auto* p = dynamic_cast<TVellDirectParentControl*>(parent)) {
    parent_control_ = p;
    direct_form_ = p->DirectForm();
  } else if (auto* f = dynamic_cast<TVellDirectForm*>(parent)) {
    direct_form_ = f;
  }
}

void TVellDirectControl::SetDirectForm(TVellDirectForm* form) {
  direct_form_ = form;
}

TRect TVellDirectControl::CalcFormRect() {
  return form_rect_ = FormRectOf(this);
}

// Without a form or a back bitmap the previous copy is kept.
void TVellDirectControl::SaveBackground() {
  if (!direct_form_ || direct_form_->BackBitmap()->Width() == 0) return;
  saved_background_.reset();
  auto cut = skin::CropBitmapToPng(direct_form_->BackBitmap(), CalcFormRect());
  // A control outside the bitmap keeps an empty background: it is not drawn then.
  saved_background_ = cut ? std::move(cut) : std::make_unique<TPngImage>();
}

void TVellDirectControl::DrawControl(TCanvas&) {}
void TVellDirectControl::DrawState(TCanvas&) {}

void TVellDirectControl::RedrawState() {
  if (direct_form_) direct_form_->RedrawControlState(this);
}

void TVellDirectControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // Set before the redraw, because the drawing reads the flag to choose its look.
  pressed_ = true;
  RedrawState();
}

void TVellDirectControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // A release outside the control cancels the click. Onclick runs while pressed_ is still true,
  // and the control is used again afterwards, so the handler must not delete it.
  if (InsideClient(*this, x, y) && Onclick) Onclick(this);
  pressed_ = false;
  RedrawState();
}

void TVellDirectControl::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // Only the first move after entering redraws; CM_MOUSELEAVE clears the flag for the next entry.
  if (hot_) return;
  hot_ = true;
  RedrawState();
}

void TVellDirectControl::WndProc(classlib::TMessage& m) {
  TGraphicControl::WndProc(m);
  if (m.Msg == classlib::CM_MOUSELEAVE && hot_) {
    hot_ = false;
    RedrawState();
  }
}

// The windowed base.

TVellDirectParentControl::TVellDirectParentControl(TComponent* owner)
    : TCustomControl(owner), saved_background_(std::make_unique<TBitmap>()) {
  using classlib::TControlStyleItem;
  // Accepting controls makes this a container. Capturing the mouse brings the release here even
  // when the pointer has left, so MouseUp can clear pressed_.
  SetControlStyle({TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                   TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks});
}

TVellDirectParentControl::~TVellDirectParentControl() = default;

void TVellDirectParentControl::SetParent(TWinControl* parent) {
  TCustomControl::SetParent(parent);
  if (auto* p = dynamic_cast<TVellDirectParentControl*>(parent)) {
    parent_control_ = p;
    direct_form_ = p->DirectForm();
  } else if (auto* f = dynamic_cast<TVellDirectForm*>(parent)) {
    direct_form_ = f;
  }
}

// Hands the form down the tree, for children that were added before this control had one. An
// unchanged form ends the walk here.
void TVellDirectParentControl::SetDirectForm(TVellDirectForm* form) {
  if (direct_form_ == form) return;
  direct_form_ = form;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (auto* c = dynamic_cast<TVellDirectControl*>(child); c && c->DirectForm() != form)
      c->SetDirectForm(form);
    else if (auto* p = dynamic_cast<TVellDirectParentControl*>(child))
      p->SetDirectForm(form);
  }
}

TRect TVellDirectParentControl::CalcFormRect() {
  return form_rect_ = FormRectOf(this);
}

// Translucent controls on a parent control take the bare frame under them, so that the
// parent's own translucent drawing is not counted twice.
static const TBitmap* BackgroundSource(TVellDirectForm* form, int alpha,
                                       const TVellDirectParentControl* parent) {
  // An opaque control, one placed straight on the form, or one whose parent has nothing saved
  // takes the back bitmap with everything drawn so far.
  bool from_frame =
      alpha != 255 && parent && parent->SavedBackground() && parent->SavedBackground()->Width() > 0;
  return from_frame ? form->GetFrameBitmap() : form->BackBitmap();
}

// A failed cut leaves a null pointer, which the form treats as no background, so a repaint goes on
// without this control's pixels.
void TVellDirectParentControl::SaveBackground() {
  if (!direct_form_ || direct_form_->BackBitmap()->Width() == 0) return;
  saved_background_.reset();
  try {
    saved_background_ =
        skin::CropBitmap32(BackgroundSource(direct_form_, alpha_, parent_control_), CalcFormRect());
  } catch (...) {
    saved_background_.reset();
  }
}

void TVellDirectParentControl::SetAlpha(int value) {
  if (value == alpha_) return;
  alpha_ = value;
  // Loading sets the alpha before the size and the skin are known; Loaded builds the buffer.
  if (Loading()) return;
  // The buffer has to match the new alpha before the form draws from it.
  UpdateBuffer();
  if (direct_form_) direct_form_->DrawParentControl(this);
}

void TVellDirectParentControl::DrawControl(TCanvas&) {}
void TVellDirectParentControl::DrawState(TCanvas&) {}

void TVellDirectParentControl::RedrawState() {
  if (direct_form_) direct_form_->RedrawParentState(this);
}

void TVellDirectParentControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  pressed_ = true;
  RedrawState();
}

void TVellDirectParentControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // The same rule as for the windowless base: the click is reported before the flag falls, and the
  // control must outlive its handler.
  if (InsideClient(*this, x, y) && Onclick) Onclick(this);
  pressed_ = false;
  RedrawState();
}

void TVellDirectParentControl::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (hot_) return;
  hot_ = true;
  RedrawState();
}

// The composition draws siblings in child order, so a windowless sibling later in the list
// shows above this control's window; the pointer goes where the eye sees it.
bool TVellDirectParentControl::CoveredAt(classlib::TPoint screen) const {
  TWinControl* parent = Parent();
  if (!parent) return false;
  // Bounds of siblings are relative to the parent, so the screen point is converted once for them
  // all.
  const classlib::TPoint p = parent->ScreenToClient(screen);
  bool later = false;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Siblings up to this one lie beneath it and cannot cover it.
    if (c == this) {
      later = true;
    } else if (later && c->Visible() && dynamic_cast<TVellDirectControl*>(c) &&
               c->BoundsRect().Contains(p)) {
      return true;
    }
  }
  return false;
}

void TVellDirectParentControl::WndProc(classlib::TMessage& m) {
  // The coordinates are signed 16-bit halves. On a monitor left of the primary one, 0xFFF6 must be
  // read as -10, not 65526.
  if (m.Msg == win::WM_NCHITTEST &&
      CoveredAt({static_cast<int16_t>(win::LOWORD(m.LParam)),
                 static_cast<int16_t>(win::HIWORD(m.LParam))})) {
    // Windows then offers the point to the window beneath in the same thread, which lets the
    // parent pass the mouse to its windowless child. Returning at once keeps the base class from
    // replacing the answer.
    m.Result = win::HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
  if (m.Msg == classlib::CM_MOUSELEAVE && hot_) {
    hot_ = false;
    RedrawState();
  }
}

// The frame control.

TVellDirectFrameControl::TVellDirectFrameControl(TComponent* owner)
    : TForm(owner), saved_background_(std::make_unique<TBitmap>()) {
  using classlib::TControlStyleItem;
  SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  InitVisible(true);  // a container on the form, not a window of its own
  SetControlStyle({TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                   TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks});
}

TVellDirectFrameControl::~TVellDirectFrameControl() = default;

void TVellDirectFrameControl::SetParent(TWinControl* parent) {
  TForm::SetParent(parent);
  if (auto* p = dynamic_cast<TVellDirectParentControl*>(parent)) {
    parent_control_ = p;
    direct_form_ = p->DirectForm();
  } else if (auto* f = dynamic_cast<TVellDirectForm*>(parent)) {
    direct_form_ = f;
  }
  // Children can be present before the frame gets its parent, so they receive the form now. Direct
  // controls further down are reached through their parent controls.
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* c = dynamic_cast<TVellDirectControl*>(Controls(i)))
      c->SetDirectForm(direct_form_);
    else if (auto* p = dynamic_cast<TVellDirectParentControl*>(Controls(i)))
      p->SetDirectForm(direct_form_);
  }
}

// Works the rectangle out only while it is kNoRect and then keeps it, unlike the other bases,
// which compute it on each call.
TRect TVellDirectFrameControl::CalcFormRect() {
  if (form_rect_ == kNoRect) form_rect_ = FormRectOf(this);
  return form_rect_;
}

// An exception from the cut is not caught here; it reaches the caller with the saved background
// already null.
void TVellDirectFrameControl::SaveBackground() {
  if (!direct_form_ || direct_form_->BackBitmap()->Width() == 0) return;
  saved_background_.reset();
  saved_background_ =
      skin::CropBitmap32(BackgroundSource(direct_form_, alpha_, parent_control_), CalcFormRect());
}

void TVellDirectFrameControl::SetAlpha(int value) {
  if (value == alpha_) return;
  alpha_ = value;
  // Runs before the redraw, and also when the frame has no form yet.
  AlphaChanged();
  if (direct_form_) direct_form_->DrawFrameControl(this);
}

// The caption button.

TVDFButton::TVDFButton(TComponent* owner)
    : TVellDirectControl(owner),
      normal_(std::make_unique<TPngImage>()),
      over_(std::make_unique<TPngImage>()),
      down_(std::make_unique<TPngImage>()),
      back_(std::make_unique<TPngImage>()) {
  SetShowHint(true);
  // A form that owns the button is linked at once, without waiting for SetParent.
  if (auto* form = dynamic_cast<TVellDirectForm*>(owner)) SetDirectForm(form);
}

void TVDFButton::SetBtnNormal(const TPngImage* png) {
  AssignOwnedPng(normal_, png);
}
void TVDFButton::SetBtnOver(const TPngImage* png) {
  AssignOwnedPng(over_, png);
}
void TVDFButton::SetBtnDown(const TPngImage* png) {
  AssignOwnedPng(down_, png);
}
void TVDFButton::SetBtnBack(const TPngImage* png) {
  AssignOwnedPng(back_, png);
}

void TVDFButton::DrawControl(TCanvas& canvas) {
  // Pressed wins over hot, so a button held down shows its down picture under the pointer. An
  // empty picture is skipped and not replaced by the normal one.
  const TPngImage* image = Pressed() ? down_.get() : Hot() ? over_.get() : normal_.get();
  if (image->Width() > 0) canvas.Draw(FormRect().left, FormRect().top, *image);
}

}  // namespace vt::direct
