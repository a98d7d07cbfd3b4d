// The main window's result list box and keyword combo box as the menus see them (IResultList,
// IKeywordEdit), so that the window's IMenuHost can hand out its controls as they are.
#pragma once

#include "app/menus.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/list_box_control.h"

namespace vt::app {

// The rows of a list box whose items' Data are the records they show.
class TListBoxResultList : public IResultList {
 public:
  explicit TListBoxResultList(direct::TVellDirectListBox& list) : list_(list) {}
  int Count() const override { return list_.GetCount(); }
  int SelectedCount() const override { return list_.SelectedCount(); }
  bool Selected(int row) const override;
  void SetSelected(int row, bool selected) override;
  const engine::TFileInfo* Record(int row) const override;
  void BeginUpdate() override { list_.BeginUpdate(); }
  void EndUpdate() override { list_.EndUpdate(); }
  void DeleteSelected() override { list_.DeleteSelected(); }

 private:
  direct::TVellDirectListBox& list_;
};

// The keyword box's edit.
class TComboKeywordEdit : public IKeywordEdit {
 public:
  explicit TComboKeywordEdit(direct::TVellDirectCombobox& box) : box_(box) {}
  bool HasSelectedText() const override { return !box_.GetSelText().empty(); }
  bool TextEmpty() const override { return box_.Text().empty(); }
  void CutToClipboard() override { box_.CutToClipboard(); }
  void CopyToClipboard() override { box_.CopyToClipboard(); }
  void PasteFromClipboard() override { box_.PasteFromClipboard(); }
  void ClearSelection() override { box_.ClearSelection(); }
  void SelectAll() override { box_.SelectAll(); }

 private:
  direct::TVellDirectCombobox& box_;
};

}  // namespace vt::app
