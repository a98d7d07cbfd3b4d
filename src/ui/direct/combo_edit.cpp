// The combo box's embedded edit: made on the first click into an editable box, shown over the
// text while it has the focus, and the clipboard and selection operations that reach it.
#include "ui/direct/combo_box.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/owned_png.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using classlib::TShiftState;

// Does nothing unless the box takes input and has the edit's image. The edit is made once and
// reused, so each call loads the box's current text into it.
void TVellDirectCombobox::ShowEdit() {
  if (!can_input_ || IsEmptyPng(img_edit_input_.get())) return;
  if (!edit_) MakeEdit();
  edit_->SetText(text_);
  if (!edit_->Visible()) {
    edit_->SetSelText(text_);
    edit_->SetVisible(true);
  }
  // The focus comes last, because a hidden control cannot take it.
  if (!edit_->Focused() && edit_->CanFocus()) edit_->SetFocus();
}

void TVellDirectCombobox::MakeEdit() {
  edit_ = new TVellDirectEdit(this);
  edit_->FreeNotification(this);
  edit_->SetVisible(false);
  edit_->SetParent(this);
  edit_->SetImgInput(img_edit_input_.get());
  edit_->SetSelColor(edit_sel_color_);
  edit_->RebuildSelectionImage();
  // A copy takes the colour, so the box's own font stays unchanged.
  classlib::TFont font;
  font.Assign(Font());
  font.SetColor(FontColorNormal);
  edit_->Font()->Assign(&font);
  edit_->SetOwnerDrawn(true);
  edit_->SetColor(Color());
  edit_->SetOutWidth(out_width_);
  const TRect form = FormRect();
  // text_rect_ is in the form's coordinates and the edit's bounds are relative to the box: with
  // the text at 105 and the box at 100, the edit starts at 105 - 100 - 2 = 3.
  edit_->SetBounds(text_rect_.left - form.left - 2, 1, text_rect_.Width(), Height() - 2);
  edit_->Loaded();
  edit_->OnNeedRepaint = [this](classlib::TObject*) { Redraw(); };
  edit_->OnLostFocus = [this](classlib::TObject*) {
    edit_->SetVisible(false);
    // The box takes the text before its OnLostFocus runs, so a handler reads the new value. The
    // hidden edit keeps its text until then.
    SetText(edit_->Text());
    if (OnLostFocus) OnLostFocus(this);
    Redraw();
  };
  edit_->OnKeyUp = [this](classlib::TObject*, uint16_t& key, TShiftState shift) {
    if (OnEditkeyUp) OnEditkeyUp(this, key, shift);
  };
  edit_->OnkeyPress = [this](classlib::TObject* sender, char16_t& key) {
    if (OnKeyPress) OnKeyPress(sender, key);
  };
  edit_->OnChange = [this](classlib::TObject*) { SetText(edit_->Text()); };
  if (edit_menu_) edit_->SetPopupMenu(edit_menu_);
}

// The edit's operations.

void TVellDirectCombobox::CutToClipboard() {
  // This and the operations below act only on a visible edit; otherwise they do nothing, and
  // GetSelText gives an empty string.
  if (edit_ && edit_->Visible()) edit_->CutToClipboard();
}
void TVellDirectCombobox::CopyToClipboard() {
  if (edit_ && edit_->Visible()) edit_->CopyToClipboard();
}
void TVellDirectCombobox::PasteFromClipboard() {
  if (edit_ && edit_->Visible()) edit_->PasteFromClipboard();
}
void TVellDirectCombobox::ClearSelection() {
  if (edit_ && edit_->Visible()) edit_->ClearSelection();
}
void TVellDirectCombobox::SelectAll() {
  if (edit_ && edit_->Visible()) edit_->SelectAll();
}
base::String TVellDirectCombobox::GetSelText() const {
  return edit_ && edit_->Visible() ? edit_->SelText() : base::String();
}

}  // namespace vt::direct
