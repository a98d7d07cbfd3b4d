#include "app/result_list.h"

#include "app/result_rows.h"

namespace vt::app {

namespace {

TRowKey KeyOfRow(const direct::TVellLboxItem& row) {
  auto cell = [&row](int i) {
    const direct::TVelllboxSubitem* sub = row.GetSubItem(i);
    return sub ? sub->Text() : base::StringView();
  };
  return {row.Caption(), cell(0), cell(3), RecordOf(row)};
}

}  // namespace

void InitListHeader(direct::TVellDirectListBox& list) {
  list.ClearHeadItems();
  for (const TResultColumn& column : ResultColumns()) {
    auto head = std::make_unique<direct::TVellLbHeadItem>();
    head->Caption = column.Caption;
    head->Width = column.Width;
    head->AutoSize = column.AutoSize;
    head->Sortable = true;
    list.AddHeadItem(std::move(head));
  }
}

void AddResultItem(direct::TVellDirectListBox& list, engine::TFileInfo* record,
                   const TFormatSettings& fs) {
  TResultRow row = MakeResultRow(*record, fs);
  direct::TVellLboxItem* item = list.AddItem();
  item->SetCaption(row.Caption);
  item->SetData(record);
  item->SetImageIndex(row.ImageIndex);
  item->AddSubItem()->SetText(row.Path);
  item->AddSubItem()->SetText(row.Size);
  item->AddSubItem()->SetText(row.Date);
  item->AddSubItem()->SetText(row.Type);
}

void AddResultList(direct::TVellDirectListBox& list, std::span<engine::TFileInfo* const> records,
                   const TFormatSettings& fs) {
  list.BeginUpdate();
  for (engine::TFileInfo* record : records) AddResultItem(list, record, fs);
  list.EndUpdate();
}

const engine::TFileInfo* RecordOf(const direct::TVellLboxItem& row) {
  return static_cast<const engine::TFileInfo*>(row.Data());
}

void SortForHeaderClick(direct::TVellDirectListBox& list, const direct::TVellLbHeadItem& column,
                        int index) {
  auto compare = ComparerFor(index, column.SortState, column.Sortable);
  if (!compare) return;
  list.SortItems([compare = *compare](direct::TVellLboxItem* a, direct::TVellLboxItem* b) {
    return compare(KeyOfRow(*a), KeyOfRow(*b));
  });
}

}  // namespace vt::app
