#include "app/menu_adapters.h"

namespace vt::app {

// Reading or changing the selection makes no row.
bool TListBoxResultList::Selected(int row) const {
  return list_.RowSelected(row);
}

void TListBoxResultList::SetSelected(int row, bool selected) {
  list_.SetRowSelected(row, selected);
}

const engine::TFileInfo* TListBoxResultList::Record(int row) const {
  return static_cast<const engine::TFileInfo*>(list_.RowData(row));
}

}  // namespace vt::app
