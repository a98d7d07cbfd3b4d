/*
 * Drives the button's state from property changes, mouse input and the enabled flag, and repaints
 * after a change. A click takes the status from normal through over to down, then to selected,
 * focused or normal. SetBtnStatus can announce a selection, SetStatus changes the status silently,
 * and Select resets the peers directly. State images are cut by RebuildStateImages, which Loaded
 * calls once the strip is set.
 */
#include "ui/skin/png_button.h"

#include "classlib/application.h"
#include "classlib/win_control.h"
#include "platform/win/window.h"

namespace vt::skin {

using namespace classlib;

TVellPngButton::TVellPngButton(TComponent* owner)
    : TVellGraphicControl(owner),
      img_button_(std::make_unique<TPngImage>()),
      img_change_(std::make_unique<TPngImage>()),
      graph_(std::make_unique<TPngImage>()),
      split_(std::make_unique<TVellPadding>()) {
  // SetStateFont assigns into these objects and StateFont hands them out, so each state needs its
  // own from the start.
  for (auto& font : fonts_) font = std::make_unique<TFont>();
  SetTransparent(true);
}

TVellPngButton::~TVellPngButton() = default;

void TVellPngButton::SetPng(PngPtr& field, const TPngImage* png, bool rebuild) {
  // Compares addresses, not contents: editing the image that a getter returned and passing it back
  // neither rebuilds nor repaints.
  if (field.get() == png) return;
  field->Assign(png);
  if (rebuild) RebuildStateImages();
  RepaintControl();
}

void TVellPngButton::SetImgButton(const TPngImage* png) {
  // The new strip isn't cut here; the state images stay as they were until Loaded or another
  // rebuild.
  SetPng(img_button_, png, false);
}
void TVellPngButton::SetImgChange(const TPngImage* png) {
  SetPng(img_change_, png, true);
}
void TVellPngButton::SetGraph(const TPngImage* png) {
  SetPng(graph_, png, false);
}

void TVellPngButton::SetChangedState(bool value) {
  if (changed_state_ == value) return;
  changed_state_ = value;
  RebuildStateImages();
  RepaintControl();
}

void TVellPngButton::SetButtonStateCount(int value) {
  SetAndRepaint(state_count_, value);
}

void TVellPngButton::SetStateFont(TVellBtnStatus state, const TFont* font) {
  TFont* own = StateFont(state);
  if (own == font) return;
  own->Assign(font);
  RepaintControl();
}

void TVellPngButton::SetCaption(const base::String& caption) {
  if (caption == Caption()) return;
  TControl::SetCaption(caption);
  RepaintControl();
}

void TVellPngButton::SetImgList(TImageList* list) {
  if (img_list_ == list) return;
  if (img_list_) img_list_->RemoveFreeNotification(this);
  img_list_ = list;
  // The button doesn't own the list. This registration lets Notification clear the pointer when
  // the list is removed, and a replaced list is unregistered first.
  if (list) list->FreeNotification(this);
  RepaintControl();
}

void TVellPngButton::SetBtnStatus(TVellBtnStatus value) {
  if (status_ == value) return;
  // Stored before Select runs, so an OnSelect handler that sets bsSelect again returns at the test
  // above instead of recursing.
  status_ = value;
  if (!Designing() && value == TVellBtnStatus::bsSelect) Select();
  RepaintControl();
}

// A change that is not a selection of the button's own (a release, a peer's deselection).
void TVellPngButton::SetStatus(TVellBtnStatus value) {
  if (status_ == value) return;
  status_ = value;
  RepaintControl();
}

void TVellPngButton::Loaded() {
  TVellGraphicControl::Loaded();
  if (Designing()) return;
  RebuildStateImages();
  // A button made at run time has painted already, without its frames.
  RepaintControl();
}

void TVellPngButton::Notification(TComponent* component, TOperation operation) {
  TVellGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == img_list_) img_list_ = nullptr;
}

void TVellPngButton::Select() {
  // Runs before the peers are reset, so the handler can still find the previously selected tab,
  // and it runs even when ButtonTab is off.
  if (OnSelect) OnSelect(this);
  TWinControl* parent = Parent();
  if (!button_tab_ || !parent) return;
  // Peers are told apart by identity: buttons made at run time all have the same empty name.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* peer = dynamic_cast<TVellPngButton*>(parent->Controls(i));
    if (!peer || peer == this || !peer->CanSelect) continue;
    // GroupIndex starts at -1, so tabs that never set it form one group within their parent.
    if (peer->status_ != TVellBtnStatus::bsSelect || peer->GroupIndex != GroupIndex) continue;
    // The peer still has bsSelect while its handler runs; it turns normal afterwards.
    if (peer->OnSelectChange) peer->OnSelectChange(peer);
    peer->status_ = TVellBtnStatus::bsNormal;
    peer->Invalidate();
  }
}

void TVellPngButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_ENABLEDCHANGED:
      TControl::WndProc(m);
      OnEnabledChanged();
      return;
    case CM_MOUSEENTER:
      OnMouseEnterButton();
      return;
    case CM_MOUSELEAVE:
      OnMouseLeaveButton();
      return;
  }
  TVellGraphicControl::WndProc(m);
}

void TVellPngButton::OnEnabledChanged() {
  // Selection doesn't survive disabling: a selected button that is disabled and enabled again
  // comes back as bsNormal.
  SetStatus(Enabled() ? TVellBtnStatus::bsNormal : TVellBtnStatus::bsDisable);
}

void TVellPngButton::OnMouseEnterButton() {
  // A selected button shows no hover state, so moving the pointer across it leaves the selection
  // visible.
  if (!Enabled() || status_ == TVellBtnStatus::bsSelect) return;
  ShowCaptionHint();
  SetStatus(TVellBtnStatus::bsOver);
}

void TVellPngButton::OnMouseLeaveButton() {
  if (!Enabled() || status_ == TVellBtnStatus::bsSelect) return;
  RestoreCaptionHint();
  SetStatus(TVellBtnStatus::bsNormal);
}

void TVellPngButton::ShowCaptionHint() {
  // The flag comes from the last paint. Only a caption that did not fit is offered as a hint.
  if (!caption_clipped_) return;
  saved_show_hint_ = ShowHint();
  saved_hint_ = Hint();
  hint_saved_ = true;
  SetShowHint(true);
  SetHint(Caption());
  win::POINT pos{};
  if (Application && win::GetCursorPos(&pos)) Application->ActivateHint({pos.x, pos.y});
}

void TVellPngButton::RestoreCaptionHint() {
  // Without a saved hint there is nothing to put back, and going on would overwrite the button's
  // own hint with stale values.
  if (!hint_saved_) return;
  hint_saved_ = false;
  SetShowHint(saved_show_hint_);
  SetHint(saved_hint_);
}

void TVellPngButton::MouseMove(TShiftState shift, int x, int y) {
  // After a release to bsNormal the pointer is still over the button and no new enter message is
  // due, so the next move brings the hover state back.
  if (status_ == TVellBtnStatus::bsNormal) SetStatus(TVellBtnStatus::bsOver);
  TVellGraphicControl::MouseMove(shift, x, y);
}

void TVellPngButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Only a hovered button can be pressed. Pressing a selected tab therefore doesn't announce it
  // again.
  if (status_ == TVellBtnStatus::bsOver) {
    SetStatus(TVellBtnStatus::bsDown);
    TWinControl* parent = Parent();
    if (NeedSupportFocuse && parent && parent->Visible() && !parent->Focused()) parent->SetFocus();
    if (CanSelect) Select();
  }
  TVellGraphicControl::MouseDown(button, shift, x, y);
}

void TVellPngButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (status_ == TVellBtnStatus::bsDown) {
    // The press already announced a selection: the release only shows it.
    if (CanSelect)
      SetStatus(TVellBtnStatus::bsSelect);
    else
      SetStatus(CanFocus ? TVellBtnStatus::bsFocus : TVellBtnStatus::bsNormal);
  }
  TVellGraphicControl::MouseUp(button, shift, x, y);
}

}  // namespace vt::skin
