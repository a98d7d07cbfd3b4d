/*
 * Fills the result list from matched records and keeps each row tied to its record by a plain
 * pointer, so the records must outlive the rows. Texts are made at once by AddResultItem, or later
 * by the callback that AppendResultRows sets. Sorting and the size refresh go back to the records
 * through that pointer instead of parsing the cell texts.
 */
#include "app/result_list.h"

#include "app/result_order.h"
#include "app/result_rows.h"

namespace vt::app {

namespace {

// Gives a row its texts and image, from its record.
void FillResultItem(direct::TVellLboxItem& item, const engine::TFileInfo& record,
                    const TFormatSettings& fs) {
  TResultRow row = MakeResultRow(record, fs);
  item.SetCaption(row.Caption);
  item.SetImageIndex(row.ImageIndex);
  // The caption is not a sub-item, so the cells count from the path: path 0, size 1, date 2, type
  // 3. RefreshResultSizes relies on this order.
  item.AddSubItem()->SetText(row.Path);
  item.AddSubItem()->SetText(row.Size);
  item.AddSubItem()->SetText(row.Date);
  item.AddSubItem()->SetText(row.Type);
}

}  // namespace

void InitListHeader(direct::TVellDirectListBox& list) {
  list.ClearHeadItems();
  int index = 0;
  for (const TResultColumn& column : ResultColumns()) {
    auto head = std::make_unique<direct::TVellLbHeadItem>();
    head->Caption = column.Caption;
    head->Width = column.Width;
    head->AutoSize = column.AutoSize;
    head->Sortable = true;
    head->DescendingFirst = FirstSortDescending(index++);
    list.AddHeadItem(std::move(head));
  }
}

void AddResultItem(direct::TVellDirectListBox& list, engine::TFileInfo* record,
                   const TFormatSettings& fs) {
  direct::TVellLboxItem* item = list.AddItem();
  item->SetData(record);
  FillResultItem(*item, *record, fs);
}

void AppendResultRows(direct::TVellDirectListBox& list, std::span<engine::TFileInfo* const> records,
                      const TFormatSettings& fs) {
  // Set before the rows are added, so that a row read early can be filled. `fs` is captured by
  // copy because the callback can run long after this call has returned.
  list.SetOnMakeItem([fs](direct::TVellLboxItem* item) {
    if (const engine::TFileInfo* record = RecordOf(*item)) FillResultItem(*item, *record, fs);
  });
  std::vector<void*> data(records.begin(), records.end());
  list.AddDataItems(data);
}

void AddResultList(direct::TVellDirectListBox& list, std::span<engine::TFileInfo* const> records,
                   const TFormatSettings& fs) {
  list.BeginUpdate();
  AppendResultRows(list, records, fs);
  list.EndUpdate();
}

void RefreshResultSizes(direct::TVellDirectListBox& list, const TFormatSettings& fs) {
  constexpr int kSizeCell = 1;
  for (int i = 0; i < list.GetCount(); ++i) {
    const direct::TVellLboxItem* item = list.PeekItem(i);
    const engine::TFileInfo* record = item ? RecordOf(*item) : nullptr;
    // Directories keep the size text they have. Cell 1 exists only from two sub-items on, so a row
    // with fewer is passed over.
    if (!record || record->Directory || item->SubItemCount() <= kSizeCell) continue;
    item->GetSubItem(kSizeCell)->SetText(ShownSize(*record, fs));
  }
}

const engine::TFileInfo* RecordOf(const direct::TVellLboxItem& row) {
  return static_cast<const engine::TFileInfo*>(row.Data());
}

void SortForHeaderClick(direct::TVellDirectListBox& list, const direct::TVellLbHeadItem& column,
                        int index) {
  std::vector<const engine::TFileInfo*> records(static_cast<size_t>(list.GetCount()));
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = static_cast<const engine::TFileInfo*>(list.RowData(static_cast<int>(i)));
  std::vector<int> order = SortOrder(records, index, column.SortState, column.Sortable);
  // An empty order leaves the rows as they are.
  if (!order.empty()) list.Reorder(order);
}

}  // namespace vt::app
