/*
 * Stores what a list row and its cells show, and tells the owning ListBoxModel what a change calls
 * for. Setters of drawn values store first and then ask for a redraw, and do nothing for an equal
 * value; visibility goes to the model's count of hidden rows instead. Texts live in the model's
 * pool, so destroying a row does not give them back: ReleaseTexts has to run first, unless the
 * whole pool is reset.
 */
#include "ui/direct/list_box_items.h"

#include "ui/direct/list_box_model.h"

namespace vt::direct {

void TVelllboxSubitem::SetText(base::StringView text) {
  if (text == text_.View()) return;
  text_.Assign(text, OwnerItem->Owner()->Texts());
  OwnerItem->Owner()->Invalidate();
}

TVellLboxItem::~TVellLboxItem() {
  data_ = nullptr;
}

void TVellLboxItem::ReleaseTexts(TextPool& pool) {
  caption_.Release(pool);
  extra_text_.Release(pool);
  for (int i = 0; i < count_; ++i) GetSubItem(i)->text_.Release(pool);
}

void TVellLboxItem::SetCaption(base::StringView text) {
  if (text == caption_.View()) return;
  caption_.Assign(text, owner_->Texts());
  owner_->Invalidate();
}

void TVellLboxItem::SetExtraText(base::StringView text) {
  extra_text_.Assign(text, owner_->Texts());
}

void TVellLboxItem::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  owner_->Invalidate();
}

void TVellLboxItem::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  owner_->RowVisibilityChanged(value);
}

TVelllboxSubitem* TVellLboxItem::AddSubItem(bool is_button) {
  TVelllboxSubitem* cell;
  if (count_ < kInlineCells) {
    cell = &cells_[count_];
  } else {
    if (!more_cells_)
      more_cells_ = std::make_unique<std::vector<std::unique_ptr<TVelllboxSubitem>>>();
    // Plain new, because the cell's constructor is private and open to this class as a friend, but
    // not to std::make_unique.
    more_cells_->push_back(std::unique_ptr<TVelllboxSubitem>(new TVelllboxSubitem));
    cell = more_cells_->back().get();
  }
  ++count_;
  cell->OwnerItem = this;
  cell->IsButton = is_button;
  if (is_button) HasSubButton = true;
  owner_->Invalidate();
  return cell;
}

TVelllboxSubitem* TVellLboxItem::GetSubItem(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  if (index < kInlineCells) return const_cast<TVelllboxSubitem*>(&cells_[index]);
  // With four cells inline, index 5 is entry 1 here.
  return (*more_cells_)[index - kInlineCells].get();
}

}  // namespace vt::direct
