/*
 * Draws the scroll bar from skin frames and passes its mouse events to the input object. Loading
 * the control or applying a shared resource cuts the strips into one frame per state, and those
 * frames set the bar's breadth. Each paint then computes the geometry from the frames and the
 * range, stretches the thumb if its size changed, composes everything in an off-screen bitmap and
 * blends that onto the canvas. The input object calls back through Scroll and Changed, which lead
 * to the scroll handler and to a repaint.
 */
#include "ui/direct/scroll_bar_control.h"

#include "classlib/messages.h"
#include "ui/direct/direct_form.h"

namespace vt::direct {

using classlib::TMouseButton;
using classlib::TShiftState;
using classlib::TShiftStateItem;

namespace {

bool Has(const skin::PngPtr& frame) {
  return frame && !frame->Empty();
}

// A missing frame or an empty rectangle draws nothing, so callers need not check for either.
void DrawFrame(TBitmap& bitmap, const skin::PngPtr& frame, const Rect& rect) {
  if (Has(frame) && !rect.IsEmpty()) bitmap.Canvas().StretchDraw(rect, *frame);
}

// Disabled 3, pressed 2, hot 1, else 0; a missing frame falls back to the idle one.
const skin::PngPtr& StateFrame(const std::array<skin::PngPtr, 4>& frames, bool enabled,
                               bool pressed, bool hot) {
  // Disabled wins over pressed, and pressed over hot: a held button under the pointer shows frame
  // 2.
  int state = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
  return Has(frames[state]) ? frames[state] : frames[0];
}

}  // namespace

TVellDirectScrollBar::TVellDirectScrollBar(TComponent* owner)
    : TVellDirectParentControl(owner), slider_split_(std::make_unique<skin::TVellPadding>()) {
  // The five images exist from the start, so the rest of the code can call Empty() on them without
  // a null check.
  for (auto& image : images_) image = std::make_unique<TPngImage>();
  auto style = ControlStyle();
  style.Exclude(classlib::TControlStyleItem::csAcceptsControls);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 15, 200);
}

TVellDirectScrollBar::~TVellDirectScrollBar() = default;

// Copies into the existing image object, so a pointer obtained from a getter stays valid. Null
// copies an empty image, which clears the part.
void TVellDirectScrollBar::AssignImage(int index, const TPngImage* png) {
  if (png == images_[index].get()) return;
  TPngImage empty;
  images_[index]->Assign(png ? png : &empty);
}

void TVellDirectScrollBar::Setkind(TVellScrollkind value) {
  if (value == kind_) return;
  kind_ = value;
  // The designer swaps the default 15 by 200 to match the new direction; at run time the bounds
  // are left as they are.
  if (Designing())
    SetBounds(Left(), Top(), value == TVellScrollkind::skVer ? 15 : 200,
              value == TVellScrollkind::skVer ? 200 : 15);
  Changed();
}

void TVellDirectScrollBar::SetShowButton(bool value) {
  if (value == show_button_) return;
  show_button_ = value;
  Changed();
}

void TVellDirectScrollBar::SetJoinButton(bool value) {
  if (value == join_button_) return;
  join_button_ = value;
  Changed();
}

// The free notification makes the resource report its destruction, so that Notification can drop
// the pointer. Setting null leaves the images and settings already copied from the old resource in
// place.
void TVellDirectScrollBar::SetScrollRes(TVellScrollBarRes* res) {
  if (res == scroll_res_) return;
  if (scroll_res_) scroll_res_->RemoveFreeNotification(this);
  scroll_res_ = res;
  if (res) res->FreeNotification(this);
  ApplyScrollRes();
}

void TVellDirectScrollBar::ApplyScrollRes() {
  if (Designing() || !scroll_res_) return;
  const TVellScrollBarRes& r = *scroll_res_;
  const TPngImage* sources[] = {r.ImgBack(), r.ImgSlider(), r.ImgBtnLT(), r.ImgBtnRB(),
                                r.ImgCenter()};
  // The order of `sources` must match the indexes in images_: back, slider, left or top button,
  // right or bottom button, grip.
  for (int i = 0; i < 5; ++i) AssignImage(i, sources[i]);
  BackStateCount = r.BackStateCount;
  BtnStateCount = r.BtnStateCount;
  SliderStateCount = r.SliderStateCount;
  slider_split_->Assign(r.SliderSplit());
  CenterStateCount = r.CenterStateCount;
  BtnoffSet = r.BtnoffSet;
  // Written to the fields directly, since the setters would ask for a repaint while the skin is
  // half applied.
  show_button_ = r.ShowButton;
  join_button_ = r.JoinButton;
  BackUseThree = r.BackUseThree;
  // Loaded returns early for a bar that is ready, so the flag is cleared first to have the frames
  // cut again from the new images.
  ready_ = false;
  Loaded();
}

void TVellDirectScrollBar::Notification(TComponent* component, classlib::TOperation operation) {
  TVellDirectParentControl::Notification(component, operation);
  // The resource is going away and its pointer must not be used again. The bar keeps its look,
  // because the images were copied.
  if (operation != classlib::TOperation::opRemove || component != scroll_res_) return;
  scroll_res_ = nullptr;
  if (!Designing()) Changed();
}

void TVellDirectScrollBar::Loaded() {
  TVellDirectParentControl::Loaded();
  if (Designing() || ready_) return;
  CutFrames();
}

// Cuts the strips and takes the bar's breadth from the first button's idle frame: its width for a
// vertical bar, its height for a horizontal one. The background is cut afterwards, so its breadth
// wins when both exist.
void TVellDirectScrollBar::CutFrames() {
  bool vertical = kind_ == TVellScrollkind::skVer;
  for (int i = 0; i < 4; ++i) lt_frames_[i] = skin::GetPngFrame(ImgBtnLT(), BtnStateCount, i);
  if (Has(lt_frames_[0])) {
    if (vertical)
      SetBounds(Left(), Top(), lt_frames_[0]->Width(), Height());
    else
      SetBounds(Left(), Top(), Width(), lt_frames_[0]->Height());
  }
  for (int i = 0; i < 4; ++i) rb_frames_[i] = skin::GetPngFrame(ImgBtnRB(), BtnStateCount, i);
  // Without buttons to show, the bar counts as ready even when the button strips are empty.
  // Changed asks for no repaint until this is true.
  ready_ = (lt_frames_[0] && Has(rb_frames_[0])) || !show_button_;
  CutBackground();
  for (int i = 0; i < 4; ++i) grip_frames_[i] = skin::GetPngFrame(ImgCenter(), CenterStateCount, i);
  // PrepareThumb compares sizes alone, so without this a new slider image of the same thumb size
  // would leave the old frames in use.
  for (auto& frame : thumb_frames_) frame.reset();
}

// A single-state image is used whole, or with BackUseThree stretched to the bar's current length
// between the margins of the slider's split. With more states the first two frames are taken, as
// the idle and the disabled look.
void TVellDirectScrollBar::CutBackground() {
  back_ready_ = false;
  for (auto& frame : back_frames_) frame.reset();
  if (ImgBack()->Empty() || BackStateCount < 1) return;
  bool vertical = kind_ == TVellScrollkind::skVer;
  if (BackStateCount == 1 && !BackUseThree) {
    back_frames_[0] = std::make_unique<TPngImage>(*ImgBack());
  } else if (BackStateCount == 1) {
    const skin::TVellPadding& s = *slider_split_;
    back_frames_[0] = vertical ? skin::StretchPngVertTiled(ImgBack(), s.Top(), s.Bottom(), Height(),
                                                           skin::kNoTintColor, 255)
                               : skin::StretchPngHorzTiled(ImgBack(), s.Left(), s.Right(), Width(),
                                                           skin::kNoTintColor, 255);
  } else {
    for (int i = 0; i < 2; ++i) back_frames_[i] = skin::GetPngFrame(ImgBack(), BackStateCount, i);
  }
  // Without an idle frame the background stays off and the bar keeps the breadth it has.
  if (!Has(back_frames_[0])) return;
  back_ready_ = true;
  if (vertical)
    SetBounds(Left(), Top(), back_frames_[0]->Width(), Height());
  else
    SetBounds(Left(), Top(), Width(), back_frames_[0]->Height());
}

ScrollGeometry TVellDirectScrollBar::Geometry() const {
  ScrollSkinMetrics skin;
  // Sizes come from the idle frames, so the layout does not shift when a button turns hot or
  // pressed. A missing frame leaves the default metrics.
  if (lt_frames_[0])
    skin.lt_width = lt_frames_[0]->Width(), skin.lt_height = lt_frames_[0]->Height();
  if (rb_frames_[0])
    skin.rb_width = rb_frames_[0]->Width(), skin.rb_height = rb_frames_[0]->Height();
  skin.show_button = show_button_;
  skin.join_button = join_button_;
  skin.button_offset = BtnoffSet;
  return LayOutScrollBar(kind_, Width(), Height(), skin, range_);
}

// Must run before DrawParts, with the same geometry: it decides whether the thumb is drawn and has
// its frames at the right size.
void TVellDirectScrollBar::PrepareThumb(const ScrollGeometry& g) {
  if (ImgSlider()->Empty() || SliderStateCount < 1 || g.thumb.IsEmpty()) {
    thumb_ready_ = false;
    return;
  }
  // Frames are stretched again only when the thumb's size changes, not when it moves.
  if (Has(thumb_frames_[0]) && thumb_frames_[0]->Width() == g.thumb.Width() &&
      thumb_frames_[0]->Height() == g.thumb.Height()) {
    thumb_ready_ = true;
    return;
  }
  const skin::TVellPadding& s = *slider_split_;
  for (int i = 0; i < 4; ++i) {
    thumb_frames_[i].reset();
    // States the strip does not have stay null, and StateFrame then shows the idle frame in their
    // place.
    if (i >= SliderStateCount) continue;
    skin::PngPtr frame = skin::GetPngFrame(ImgSlider(), SliderStateCount, i);
    if (!frame) continue;
    thumb_frames_[i] = kind_ == TVellScrollkind::skVer
                           ? skin::StretchPngVertTiled(frame.get(), s.Top(), s.Bottom(),
                                                       g.thumb.Height(), skin::kNoTintColor, 255)
                           : skin::StretchPngHorzTiled(frame.get(), s.Left(), s.Right(),
                                                       g.thumb.Width(), skin::kNoTintColor, 255);
  }
  thumb_ready_ = Has(thumb_frames_[0]);
}

void TVellDirectScrollBar::DrawParts(const ScrollGeometry& g) {
  bool enabled = Enabled();
  if (back_ready_) {
    bool disabled_look = !enabled && Has(back_frames_[1]);
    DrawFrame(paint_bitmap_, back_frames_[disabled_look ? 1 : 0], g.track);
  }
  if (show_button_ && (ready_ || !enabled)) {
    DrawFrame(paint_bitmap_,
              StateFrame(lt_frames_, enabled, input_.Pressed(ScrollPart::LtButton),
                         input_.Hot(ScrollPart::LtButton)),
              g.lt_button);
    DrawFrame(paint_bitmap_,
              StateFrame(rb_frames_, enabled, input_.Pressed(ScrollPart::RbButton),
                         input_.Hot(ScrollPart::RbButton)),
              g.rb_button);
  }
  // The grip belongs to the thumb, so leaving here skips both.
  if (!thumb_ready_) return;
  bool pressed = input_.Pressed(ScrollPart::Thumb);
  bool hot = input_.Hot(ScrollPart::Thumb);
  DrawFrame(paint_bitmap_, StateFrame(thumb_frames_, enabled, pressed, hot), g.thumb);
  // The grip, at its own size in the thumb's middle.
  const skin::PngPtr& grip = StateFrame(grip_frames_, enabled, pressed, hot);
  // The idle grip is checked too because its size centres the others, which keeps the grip from
  // jumping between states. In a thumb 40 high, a grip 8 high starts (40 - 8) / 2 = 16 below the
  // thumb's top.
  if (!Has(grip) || !Has(grip_frames_[0])) return;
  int x = g.thumb.left + (g.thumb.Width() - grip_frames_[0]->Width()) / 2;
  int y = g.thumb.top + (g.thumb.Height() - grip_frames_[0]->Height()) / 2;
  paint_bitmap_.Canvas().Draw(x, y, *grip);
}

void TVellDirectScrollBar::DrawAt(TCanvas& canvas, int x, int y) {
  ScrollGeometry g = Geometry();
  PrepareThumb(g);
  if (paint_bitmap_.Width() != Width() || paint_bitmap_.Height() != Height())
    paint_bitmap_.SetSize(Width(), Height());
  // The bitmap is kept between paints, so the last picture must be wiped or it would show through
  // wherever the new frames are transparent.
  skin::ClearBitmap32(&paint_bitmap_);
  DrawParts(g);
  skin::AlphaBlendBitmapOnCanvas(&paint_bitmap_, canvas, Rect{x, y, x + Width(), y + Height()});
}

void TVellDirectScrollBar::DrawControl(TCanvas& canvas) {
  // The owner paints such a bar through PaintTo, at Left and Top instead of the form rectangle
  // used here.
  if (OwnerDrawn()) return;
  TRect r = FormRect();
  DrawAt(canvas, r.left, r.top);
}

void TVellDirectScrollBar::PaintTo(TCanvas& canvas) {
  DrawAt(canvas, Left(), Top());
}

// A repaint handler takes the place of the form's own drawing, so an owner that sets one must do
// the painting itself.
void TVellDirectScrollBar::Changed() {
  if (Designing() || !ready_) return;
  if (OnNeedRepaint)
    OnNeedRepaint(this);
  else if (DirectForm())
    DirectForm()->DrawParentControl(this);
}

// The handler gets the position by reference and may change it; the input code decides whether
// that change is used.
void TVellDirectScrollBar::Scroll(int& position) {
  if (OnScroll) OnScroll(this, position);
}

void TVellDirectScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    // The wheel moves the bar only while it has the focus, so a left click takes it.
    if (!Focused() && CanFocus()) SetFocus();
    // No coordinates are passed: the input object acts on the parts its last move marked as hot.
    input_.MouseDown();
  }
  TVellDirectParentControl::MouseDown(button, shift, x, y);
}

void TVellDirectScrollBar::MouseMove(TShiftState shift, int x, int y) {
  TVellDirectParentControl::MouseMove(shift, x, y);
  // With the left button held a move drags the thumb; otherwise it updates the hot looks.
  input_.MouseMove({x, y}, shift.Contains(TShiftStateItem::ssLeft));
}

void TVellDirectScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TVellDirectParentControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) input_.MouseUp();
}

bool TVellDirectScrollBar::DoMouseWheel(TShiftState shift, int delta, classlib::TPoint mouse_pos) {
  bool handled = TVellDirectParentControl::DoMouseWheel(shift, delta, mouse_pos);
  if (!Focused()) return handled;
  input_.Wheel(delta);
  return true;  // one notch, one step: the list around the bar must not step as well
}

void TVellDirectScrollBar::WndProc(classlib::TMessage& message) {
  // No further move arrives once the pointer has left, so the hot looks are cleared here.
  if (message.Msg == classlib::CM_MOUSELEAVE) input_.MouseLeave();
  TVellDirectParentControl::WndProc(message);
}

}  // namespace vt::direct
