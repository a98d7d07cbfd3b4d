// The classic skinned form's properties whose change after loading shows at once.
#include "ui/skin/vell_form.h"

namespace vt::skin {

void TVellForm::SetExborder(bool value) {
  if (value == exborder_) return;
  exborder_ = value;
  if (!value) {
    HideBorder();
    return;
  }
  if (loaded_) BuildBorderBack();
  Invalidate();
}

// Every caption button goes and the wanted ones are made again: the close button's strip
// depends on whether other buttons stand by it.
void TVellForm::SetFormBtns(TVellFormBtns value) {
  if (value == form_btns_) return;
  form_btns_ = value;
  if (!loaded_) {
    Invalidate();
    return;
  }
  for (TVellCaptionBtn*& b : buttons_) {
    if (b) b->Free();
    b = nullptr;
  }
  if (NeedsMaxBack() && max_back_->Width() == 0) BuildMaxBack();
  Relayout();
}

void TVellForm::SetFormState(TVellFormState state) {
  if (state == state_) return;
  state_ = state;
  Invalidate();
}

void TVellForm::SetLayoutValue(int& field, int value) {
  if (value == field) return;
  field = value;
  Relayout();
}

void TVellForm::SetHintOf(Button b, const base::String& hint) {
  if (hint == hints_[b]) return;
  hints_[b] = hint;
  if (buttons_[b]) buttons_[b]->SetHint(hint);
}

void TVellForm::Relayout() {
  if (!loaded_) {
    Invalidate();
    return;
  }
  LayoutCaption();
  UpdateCaptionButtons();
  const classlib::TBitmap& back = state_ == TVellFormState::QorMax ? *max_back_ : *normal_back_;
  work_back_ = std::make_unique<classlib::TBitmap>(back);
  dirty_ = true;
  Invalidate();
}

}  // namespace vt::skin
