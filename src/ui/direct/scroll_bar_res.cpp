/*
 * Owns the pictures and the slider split of a scroll bar skin. They are created with the component
 * and later only overwritten, so pointers from the getters hold for its lifetime.
 */
#include "ui/direct/scroll_bar_res.h"

namespace vt::direct {

TVellScrollBarRes::TVellScrollBarRes(classlib::TComponent* owner)
    : TComponent(owner),
      img_back_(std::make_unique<TPngImage>()),
      img_slider_(std::make_unique<TPngImage>()),
      img_btn_lt_(std::make_unique<TPngImage>()),
      img_btn_rb_(std::make_unique<TPngImage>()),
      img_center_(std::make_unique<TPngImage>()),
      slider_split_(std::make_unique<skin::TVellPadding>()) {}

TVellScrollBarRes::~TVellScrollBarRes() = default;

void TVellScrollBarRes::SetSliderSplit(const skin::TVellPadding* value) {
  if (!value) return;
  for (int side = 0; side < 4; ++side) {
    // The array order, left, top, right, bottom, must match the side index SetValue takes.
    int values[] = {value->Left(), value->Top(), value->Right(), value->Bottom()};
    slider_split_->SetValue(side, values[side]);
  }
}

void TVellScrollBarRes::AssignImage(TPngImage& owned, const TPngImage* value) {
  // A getter's own pointer may come back here; there is nothing to copy then.
  if (value == &owned) return;
  TPngImage empty;
  owned.Assign(value ? value : &empty);
}

}  // namespace vt::direct
