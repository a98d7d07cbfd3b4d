/*
 * Keeps an item's owned list of sub-items, with inserts at a chosen position and lookups checked
 * against its bounds.
 */
#include "ui/skin/menu_item.h"

namespace vt::skin {

TVellMenuItem::~TVellMenuItem() {
  while (!items_.empty()) items_.pop_back();
}

void TVellMenuItem::AddItem(TVellMenuItem* item, int index) {
  if (!item) return;
  // Insert alone leaves parent_ null, which LevelOwner takes as the mark of a first-level item.
  item->parent_ = this;
  Insert(item, index);
}

void TVellMenuItem::Insert(TVellMenuItem* item, int index) {
  std::unique_ptr<TVellMenuItem> owned(item);
  if (index < 0 || index > GetCount()) {
    items_.push_back(std::move(owned));
  } else {
    items_.insert(items_.begin() + index, std::move(owned));
  }
}

TVellMenuItem* TVellMenuItem::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

}  // namespace vt::skin
