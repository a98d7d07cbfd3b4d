/*
 * Draws nothing itself: it cuts a strip of state pictures into button-sized images, keeps the
 * current status and asks the form to draw the button. Loaded does the first cut, and a strip set
 * afterwards is cut at once. The mouse and enabled state feed UpdateStatus, while a tab button is
 * selected through SelectInGroup, which also deselects its siblings under the same parent.
 */
#include "ui/direct/direct_button.h"

#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/state_strip.h"
#include "ui/skin/png_imaging.h"

namespace vt::direct {

using S = TVellBtnStatus;

TVellDirectButton::TVellDirectButton(TComponent* owner)
    : TVellDirectControl(owner),
      img_btn_(std::make_unique<TPngImage>()),
      btn_split_(std::make_unique<skin::TVellPadding>()),
      graph_(std::make_unique<TPngImage>()) {
  for (auto& font : fonts_) font = std::make_unique<classlib::TFont>();
  SetBounds(Left(), Top(), 100, 25);
  SetAutoSize(true);
  SetParentFont(false);
}

TVellDirectButton::~TVellDirectButton() = default;

void TVellDirectButton::SetImgBtn(const TPngImage* png) {
  if (!AssignOwnedPng(img_btn_, png)) return;
  // Loaded cuts the first strip; a strip given later is cut here, so the button never goes
  // without state images.
  if (state_images_built_) {
    BuildStateImages();
    Redraw();
  }
}

void TVellDirectButton::SetCaption(const base::String& value) {
  if (value == caption_) return;
  caption_ = value;
  Redraw();
}

void TVellDirectButton::SetGraph(const TPngImage* png) {
  if (!AssignOwnedPng(graph_, png)) return;
}

void TVellDirectButton::SetImagelist(classlib::TImageList* list) {
  // The old list must stop notifying before it is replaced; Notification clears the pointer when
  // the current list is freed.
  if (imagelist_) imagelist_->RemoveFreeNotification(this);
  imagelist_ = list;
  if (imagelist_) imagelist_->FreeNotification(this);
}

void TVellDirectButton::SetImgindex(int value) {
  if (value == imgindex_) return;
  imgindex_ = value;
  Redraw();
}

classlib::TFont* TVellDirectButton::StateFont(TVellBtnStatus status) const {
  return fonts_[static_cast<size_t>(status)].get();
}

TPngImage* TVellDirectButton::StateImage(TVellBtnStatus status) const {
  // bsFocus has no picture and is turned away before it is used as an index.
  if (status == S::bsFocus) return nullptr;
  return state_images_[static_cast<size_t>(status)].get();
}

TPngImage* TVellDirectButton::CurrentImage() const {
  // A strip without a picture for the selected state shows the pressed one.
  if (btn_status_ == S::bsSelect && !StateImage(S::bsSelect)) return StateImage(S::bsDown);
  return StateImage(btn_status_);
}

void TVellDirectButton::Redraw() {
  // Until the form has a frame bitmap with a width there is nothing to draw into.
  if (Designing() || !DirectForm() || DirectForm()->GetFrameBitmap()->Width() == 0) return;
  DirectForm()->DrawDirectControl(this);
}

void TVellDirectButton::SetEnabled(bool enabled) {
  // Compared before the base class stores the new value, or the change could not be seen.
  const bool changed = enabled != Enabled();
  TVellDirectControl::SetEnabled(enabled);
  if (changed) Redraw();
}

void TVellDirectButton::Notification(TComponent* component, classlib::TOperation operation) {
  TVellDirectControl::Notification(component, operation);
  if (operation == classlib::TOperation::opRemove && component == imagelist_) imagelist_ = nullptr;
}

void TVellDirectButton::Loaded() {
  TVellDirectControl::Loaded();
  // The flag limits this to one cut and also tells SetImgBtn that later strips are its own job.
  if (Designing() || state_images_built_) return;
  BuildStateImages();
  state_images_built_ = true;
}

std::unique_ptr<TPngImage> TVellDirectButton::Prepare(TPngImage* piece) const {
  return SliceToButton(piece, *btn_split_, Width(), Height());
}

void TVellDirectButton::BuildStateImages() {
  for (auto& image : state_images_) image.reset();
  if (img_btn_->Width() == 0 || btn_state_count_ <= 0) return;
  const bool three_slice = SlicingOf(*btn_split_) == TSlicing::kThree;
  if (!img_btn_->HasAlpha()) img_btn_->CreateAlpha();
  // A single picture serves the hover state alone; the other states have no image, so the button
  // shows it only under the pointer.
  if (btn_state_count_ == 1) {
    state_images_[static_cast<size_t>(S::bsOver)] = Prepare(img_btn_.get());
    FitToImage(StateImage(S::bsOver), three_slice);
    return;
  }
  // The frame number is the status number. A strip of 4 fills slots 0 to 3 and leaves the rest
  // null; frames past the sixth are ignored.
  for (int i = 0; i < btn_state_count_ && i < 6; ++i) {
    skin::PngPtr frame = skin::GetPngFrame(img_btn_.get(), btn_state_count_, i);
    state_images_[static_cast<size_t>(i)] = Prepare(frame.get());
  }
  FitToImage(StateImage(S::bsNormal), three_slice);
}

// With auto size the button takes both of the image's dimensions. Otherwise a three-slice image,
// which stretches in one direction only, still dictates the height: a button of 100 by 25 with an
// image 30 high becomes 100 by 30.
void TVellDirectButton::FitToImage(const TPngImage* image, bool three_slice) {
  if (!image || image->Width() == 0) return;
  if (AutoSize()) {
    if (Height() != image->Height()) SetBounds(Left(), Top(), Width(), image->Height());
    if (Width() != image->Width()) SetBounds(Left(), Top(), image->Width(), Height());
  } else if (three_slice && Height() != image->Height()) {
    SetBounds(Left(), Top(), Width(), image->Height());
  }
}

void TVellDirectButton::UpdateStatus() {
  // Disabled overrides everything, and a selected tab ignores hover and press. For the rest,
  // pressed wins over hot.
  if (!Enabled())
    btn_status_ = S::bsDisable;
  else if (btn_status_ != S::bsSelect)
    btn_status_ = Pressed() ? S::bsDown : Hot() ? S::bsOver : S::bsNormal;
}

void TVellDirectButton::MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x,
                                  int y) {
  if (button != classlib::TMouseButton::mbLeft) return;
  // A second press on the selected tab is dropped, so OnSelect does not fire again.
  if (button_tab_ && btn_status_ == S::bsSelect) return;
  if (!Pressed() && button_tab_) SelectInGroup();
  TVellDirectControl::MouseDown(button, shift, x, y);
}

// Selects this tab and deselects the selected tabs of its group, pushing the window once.
void TVellDirectButton::SelectInGroup() {
  // The handler runs before any status changes, so it still finds the former tab selected.
  if (OnSelect) OnSelect(this);
  TVellDirectForm* form = DirectForm();
  // The lock holds back the window update while the other tabs are redrawn. It is released before
  // this button is drawn, so that last draw shows all the changes together.
  if (form) form->SetPaintLock(true);
  btn_status_ = S::bsSelect;
  if (classlib::TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TVellDirectButton*>(parent->Controls(i));
      if (!other || other == this || !other->button_tab_ || other->group_index_ != group_index_ ||
          other->btn_status_ != S::bsSelect)
        continue;
      other->btn_status_ = S::bsNormal;
      if (form) form->DrawDirectControl(other);
    }
  }
  if (form) {
    form->SetPaintLock(false);
    form->DrawDirectControl(this);
  }
}

}  // namespace vt::direct
