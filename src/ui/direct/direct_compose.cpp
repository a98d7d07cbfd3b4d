// Composition: every control saves the pixels under it in child order during a full repaint,
// and redraws by restoring them, drawing itself onto the back bitmap and pushing.
#include "ui/direct/direct_form.h"

namespace vt::direct {

using classlib::TControl;

namespace {

// A parent or frame control's saved bitmap goes back only when it still matches the rectangle.
void RestoreBitmap(const TBitmap* saved, TBitmap* back, const TRect& rect) {
  // A null or empty bitmap means that nothing was saved.
  if (!saved || saved->Width() == 0) return;
  // After a resize the sizes differ, for example 100 by 30 saved against 120 by 30 now, and the
  // old pixels are left out rather than stretched.
  if (saved->Width() != rect.Width() || saved->Height() != rect.Height()) return;
  skin::AlphaBlendBitmapOnBitmap(saved, back, rect, 255);
}

bool HasSaved(const TBitmap* saved) {
  return saved && saved->Width() > 0;
}

}  // namespace

// Each child is saved just before it is drawn, so its background holds the form and the earlier
// siblings but not the child itself. Saving all children first would make a later redraw wipe out
// overlapped siblings.
void TVellDirectForm::ComposeControls() {
  if (!host_) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (auto* c = dynamic_cast<TVellDirectControl*>(child)) {
      SaveControlBackground(c);
      DrawDirectControl(c);
    } else if (auto* p = dynamic_cast<TVellDirectParentControl*>(child)) {
      SaveParentBackgrounds(p);
      DrawParentControl(p);
    }
  }
}

void TVellDirectForm::SaveControlBackground(TVellDirectControl* control) {
  if (control->Visible()) control->SaveBackground();
}

// Saves the whole visible subtree before the parent draws. DrawChildren saves each child again
// afterwards, with the parent's look beneath it; for an owner-drawn parent, which returns before
// that, this first copy is the one that stays.
void TVellDirectForm::SaveParentBackgrounds(TVellDirectParentControl* control) {
  if (!control->Visible()) return;
  control->SaveBackground();
  for (int i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    if (auto* c = dynamic_cast<TVellDirectControl*>(child))
      SaveControlBackground(c);
    else if (auto* p = dynamic_cast<TVellDirectParentControl*>(child))
      SaveParentBackgrounds(p);
  }
}

void TVellDirectForm::SaveFrameBackgrounds(TVellDirectFrameControl* control) {
  if (!control->Visible()) return;
  control->SaveBackground();
  for (int i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    if (auto* c = dynamic_cast<TVellDirectControl*>(child))
      SaveControlBackground(c);
    else if (auto* p = dynamic_cast<TVellDirectParentControl*>(child))
      SaveParentBackgrounds(p);
  }
}

// The background is put back even for a hidden control, which is how it disappears; only the
// drawing itself depends on Visible.
void TVellDirectForm::DrawDirectControl(TVellDirectControl* control) {
  if (back_bitmap_.Width() == 0 || !control->SavedBackground() || !IsControlShowing(control))
    return;
  // Also refreshes the stored form rectangle, so the control draws where it now stands.
  const TRect rect = control->CalcFormRect();
  if (control->SavedBackground()->Width() > 0)
    skin::CopyPngToBitmap32(&back_bitmap_, rect, control->SavedBackground());
  if (control->Visible()) control->DrawControl(back_bitmap_.Canvas());
  RefreshLayered();
}

// The children of a parent or frame control, in child order.
void TVellDirectForm::DrawChildren(classlib::TWinControl* parent, bool frames) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    auto* p = dynamic_cast<TVellDirectParentControl*>(child);
    auto* c = dynamic_cast<TVellDirectControl*>(child);
    // Frames inside a frame are not drawn: DrawFrameControl passes false, and such a child goes to
    // OnBackGroundPaint instead.
    auto* f = frames ? dynamic_cast<TVellDirectFrameControl*>(child) : nullptr;
    if (p && p->Visible()) {
      SaveParentBackgrounds(p);
      DrawParentControl(p);
    } else if (c && c->Visible()) {
      SaveControlBackground(c);
      DrawDirectControl(c);
    } else if (f && f->Visible()) {
      SaveFrameBackgrounds(f);
      DrawFrameControl(f);
    } else if (OnBackGroundPaint) {
      OnBackGroundPaint(child);
    }
  }
}

// Restores, draws the control, then its children, and pushes the result. Without a usable
// background the control's own look is left out, but its children are still drawn.
void TVellDirectForm::DrawParentControl(TVellDirectParentControl* control) {
  if (back_bitmap_.Width() == 0) return;
  const TRect rect = control->CalcFormRect();
  const bool restorable = HasSaved(control->SavedBackground()) && FitsInAncestors(control);
  if (!control->Visible() || !IsControlShowing(control)) {
    if (restorable) RestoreBitmap(control->SavedBackground(), &back_bitmap_, rect);
    // Shown at once: a hidden control must not linger on the screen until the next push.
    RefreshLayered();
    return;
  }
  if (control->OwnerDrawn()) return;
  if (restorable) {
    // Starting from the saved pixels keeps a translucent control from growing denser with each
    // redraw.
    RestoreBitmap(control->SavedBackground(), &back_bitmap_, rect);
    control->DrawControl(back_bitmap_.Canvas());
  }
  DrawChildren(control, true);
  RefreshLayered();
}

// A frame has no look of its own, so its background is needed only to remove it when hidden;
// otherwise just the children are drawn.
void TVellDirectForm::DrawFrameControl(TVellDirectFrameControl* control) {
  if (back_bitmap_.Width() == 0) return;
  const TRect rect = control->CalcFormRect();
  if (!control->Visible() || !IsControlShowing(control)) {
    if (HasSaved(control->SavedBackground()) && FitsInAncestors(control))
      RestoreBitmap(control->SavedBackground(), &back_bitmap_, rect);
    RefreshLayered();
    return;
  }
  DrawChildren(control, false);
  RefreshLayered();
}

// The quick path for hover and press: it reuses the last saved background and saves nothing new.
// With no background it still draws the state over what is there.
void TVellDirectForm::RedrawControlState(TVellDirectControl* control) {
  if (!control->Visible() || !control->StateRedraw() || !IsControlShowing(control)) return;
  if (back_bitmap_.Width() == 0) return;
  const TRect rect = control->CalcFormRect();
  if (control->SavedBackground() && control->SavedBackground()->Width() > 0)
    skin::CopyPngToBitmap32(&back_bitmap_, rect, control->SavedBackground());
  control->DrawState(back_bitmap_.Canvas());
  RefreshLayered();
}

void TVellDirectForm::RedrawParentState(TVellDirectParentControl* control) {
  // Unlike the windowless case, a disabled control is skipped here, so hover and press leave it
  // unchanged.
  if (!control->Visible() || !control->StateRedraw() || !control->Enabled() ||
      !IsControlShowing(control) || back_bitmap_.Width() == 0)
    return;
  const TRect rect = control->CalcFormRect();
  RestoreBitmap(control->SavedBackground(), &back_bitmap_, rect);
  control->DrawState(back_bitmap_.Canvas());
  RefreshLayered();
}

}  // namespace vt::direct
