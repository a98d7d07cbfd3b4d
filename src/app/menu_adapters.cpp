#include "app/menu_adapters.h"

namespace vt::app {

bool TListBoxResultList::Selected(int row) const {
  const direct::TVellLboxItem* item = list_.GetItem(row);
  return item && item->Selected;
}

void TListBoxResultList::SetSelected(int row, bool selected) {
  if (direct::TVellLboxItem* item = list_.GetItem(row)) item->Selected = selected;
}

const engine::TFileInfo* TListBoxResultList::Record(int row) const {
  const direct::TVellLboxItem* item = list_.GetItem(row);
  return item ? static_cast<const engine::TFileInfo*>(item->Data()) : nullptr;
}

}  // namespace vt::app
