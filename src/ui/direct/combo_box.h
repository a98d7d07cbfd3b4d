// The skinned combo box of the direct-drawn windows (TVellDirectCombobox): a box with a text,
// an optional icon, a drop-down button and an optional extra button, drawn into the direct
// form's back bitmap. Its drop-down (TVellListForm) is a layered popup owned by the box's form
// that never takes the activation or the focus; the box paints it, rows with an optional check
// box and icon, and a scroll bar when there are more items than rows. An editable box
// (CanInput) types through an embedded TVellDirectEdit.
#pragma once

#include <array>
#include <memory>

#include "classlib/form.h"
#include "classlib/image_list.h"
#include "ui/direct/combo_items.h"
#include "ui/direct/direct_control.h"
#include "ui/direct/truncation_hint.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {
class TVellPopupMenu;
}

namespace vt::direct {

class TVellDirectEdit;
class TVellDirectScrollBar;
class TVellScrollBarRes;

using TVellItemEvent = std::function<void(classlib::TObject* Sender, TVellCboxItem* AItem)>;

// The drop-down window: borderless, layered, owned by the box's form. A click never activates
// it and it mirrors its activation on the owner's frame; the combo box draws all of it.
class TVellListForm : public classlib::TForm {
 public:
  explicit TVellListForm(classlib::TComponent* owner);
  std::string ClassName() const override { return "TVellListForm"; }
  // Shows the window without taking the activation from the window that has it.
  void ShowNoActivate();
  void WndProc(classlib::TMessage& message) override;

 protected:
  void CreateParams(classlib::TCreateParams& params) override;
};

class TVellDirectCombobox : public TVellDirectParentControl {
 public:
  explicit TVellDirectCombobox(TComponent* owner);
  ~TVellDirectCombobox() override;
  std::string ClassName() const override { return "TVellDirectCombobox"; }

  // Items.
  TVellCboxItem* AddItem();
  int AppendItem(TVellCboxItem* item);  // takes the item over
  TVellCboxItem* GetItem(int index) const { return list_.Get(index); }
  int GetCount() const { return list_.Count(); }
  void ClearItems();
  int GetIndex() const { return list_.SelectedIndex(); }
  void SetIndex(int index);
  TVellCboxItem* SelectedItem() const { return list_.Selected; }
  TVellCboxItem* TopItem() const { return list_.Top; }
  TVellCboxItem* HotItem() const { return list_.Hot; }
  TVellCboxItem* PressedItem() const { return list_.Pressed; }
  TVellCboxItem* HotCheckItem() const { return list_.HotCheck; }
  TVellCboxItem* PressedCheckItem() const { return list_.PressedCheck; }
  // The rows the last drop-down painting laid out, and how many of them the pointer reaches.
  const TComboList& List() const { return list_; }

  const base::String& Text() const { return text_; }
  void SetText(const base::String& text);

  // Drop-down.
  void DropDown();
  void CloseUp();
  bool DroppedDown() const;
  TVellListForm* DropDownWindow() const { return drop_down_; }
  TVellDirectScrollBar* ScrollBar() const { return scroll_bar_; }
  TVellDirectEdit* Edit() const { return edit_; }
  // The edit's clipboard and selection operations, while the edit shows.
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  void ClearSelection();
  void SelectAll();
  base::String GetSelText() const;

  // Properties. Alpha is the drop-down window's constant alpha; it hides the control's own,
  // which the box leaves at 255.
  int Alpha() const { return alpha_; }
  void SetAlpha(int value) { alpha_ = value; }
  int AlphaWidth() const { return alpha_width_; }
  void SetAlphaWidth(int value) { alpha_width_ = value; }
  classlib::TColor FontColorNormal = 0x000000;
  classlib::TColor FontColorOver = 0xFF0000;
  classlib::TColor FontColorDown = 0x800000;
  classlib::TColor FontColorDisable = 0x808080;
  classlib::TColor FontItemColorNormal = 0x383838;
  classlib::TColor FontItemColorOver = 0xFFFFFF;
  classlib::TColor FontItemColorDown = 0xFFFFFF;
  classlib::TColor FontItemColorDisable = 0x808080;
  skin::TVellPopupMenu* EditMenu() const { return edit_menu_; }
  void SetEditMenu(skin::TVellPopupMenu* menu);
  bool ShowCheckBox() const { return show_check_box_; }
  void SetShowCheckBox(bool value) { show_check_box_ = value; }
  int ShowitemCount() const { return show_item_count_; }
  void SetShowitemCount(int value) { show_item_count_ = value; }
  classlib::TColor EditSelColor() const { return edit_sel_color_; }
  void SetEditSelColor(classlib::TColor value) { edit_sel_color_ = value; }
  int OutWidth() const { return out_width_; }
  void SetOutWidth(int value) { out_width_ = value; }
  int BtnOffSet() const { return btn_offset_; }
  void SetBtnOffSet(int value);
  skin::TVellPadding* Boxsplit() const { return box_split_.get(); }
  skin::TVellPadding* Formsplit() const { return form_split_.get(); }
  skin::TVellPadding* itemsplit() const { return item_split_.get(); }
  int BoxStateCount() const { return box_state_count_; }
  void SetBoxStateCount(int value) { box_state_count_ = value; }
  int BtnStateCount() const { return btn_state_count_; }
  void SetBtnStateCount(int value) { btn_state_count_ = value; }
  int ItemStateCount() const { return item_state_count_; }
  void SetItemStateCount(int value) { item_state_count_ = value; }
  int CheckStateCount() const { return check_state_count_; }
  void SetCheckStateCount(int value) { check_state_count_ = value; }
  bool ExtraBtn() const { return extra_btn_; }
  void SetExtraBtn(bool value);
  bool ExtraBtnLeft() const { return extra_btn_left_; }
  void SetExtraBtnLeft(bool value);
  const base::String& ExtraBtnHint() const { return extra_btn_hint_; }
  void SetExtraBtnHint(const base::String& value) { extra_btn_hint_ = value; }
  bool CanInput() const { return can_input_; }
  void SetCanInput(bool value) { can_input_ = value; }
  int ImgIndex() const { return img_index_; }
  void SetImgIndex(int value);
  classlib::TImageList* Imagelist() const { return image_list_; }
  void SetImagelist(classlib::TImageList* list);
  TVellScrollBarRes* VerScrollRes() const { return ver_scroll_res_; }
  void SetVerScrollRes(TVellScrollBarRes* res);

  // The skin images: each setter copies the image it is given; strips are cut at Loaded.
  void SetImgBox(const TPngImage* png);
  void SetImgForm(const TPngImage* png);
  void SetImgBtn(const TPngImage* png);
  void SetImgExtraBtn(const TPngImage* png);
  void SetImgitem(const TPngImage* png);
  void SetImgCheck(const TPngImage* png);
  void SetImgEditInput(const TPngImage* png);

  // Layout, as the last loading or change left it.
  int ItemHeight() const { return item_height_; }
  bool BtnHot() const { return btn_hot_; }
  bool BtnDown() const { return btn_down_; }
  bool ExtraHot() const { return extra_hot_; }
  bool ExtraDown() const { return extra_down_; }
  TRect BtnRect() const { return btn_rect_; }
  TRect ExtraBtnRect() const { return extra_btn_rect_; }
  TRect TextRect() const { return text_rect_; }
  // Whether the box's text was drawn cut short; its hint then shows the whole text.
  bool TextTruncated() const { return text_truncated_; }
  // The box frame drawn last (0 idle, 1 hot, 2 pressed or focused, 3 disabled; -1 none).
  int BoxState() const { return box_state_; }
  // The icon drawn last; -1 when none.
  int DrawnIcon() const { return drawn_icon_; }
  // The drop-down's pushed image.
  const TBitmap& DropDownBitmap() const { return drop_bitmap_; }

  void Redraw();
  void Loaded() override;
  // A new width stretches the box and its rows again and moves the buttons to the right end.
  void Resize() override;
  void DrawControl(TCanvas& canvas) override;
  void DrawState(TCanvas& canvas) override { DrawControl(canvas); }
  void WndProc(classlib::TMessage& message) override;

  classlib::TNotifyEvent OnbtnClick;
  TVellItemEvent OnItemClick;
  TVellItemEvent OnItemCheck;
  classlib::TNotifyEvent OnChange;
  classlib::TNotifyEvent OnExtraBtnClick;
  classlib::TNotifyEvent OnGetFocus;
  classlib::TNotifyEvent OnLostFocus;
  classlib::TKeyEvent OnEditkeyUp;
  // A character reached the embedded edit, before the edit acts on it; the Sender is the
  // edit. (It replaces the window's own key-press event, which the box never fires.)
  classlib::TKeyPressEvent OnKeyPress;

  // Closes the drop-down as its deactivation does (a press elsewhere, the application going
  // inactive): not while the pointer is over the button, nor over a box that is not editable,
  // whose own click toggles it.
  void DropDownDeactivated();
  // The application went inactive: the drop-down closes.
  void ApplicationDeactivated();

 protected:
  void MouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void MouseMove(classlib::TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, classlib::TOperation operation) override;

 private:
  // Loading.
  void CutBoxFrames();
  void CutItemFrames();
  void LayOutButton();
  void LayOutExtraButton();
  // Box.
  void DrawText(TCanvas& canvas);
  int StateFrame(bool down, bool hot) const;
  void PointerLeft();
  void ShowExtraHint();
  void HideExtraHint();
  void ShowEdit();
  void MakeEdit();
  void FocusChanged(bool arrived);
  // Drop-down.
  void MakeDropDown(int rows);
  void MakeScrollBar();
  int DropWidth(bool scroll_bar) const;
  void SizeDropDown(int rows);
  void PlaceDropDown();
  void BuildBackground();
  void PaintDropDown();
  void DrawRows(TCanvas& canvas);
  void DrawRow(TCanvas& canvas, TVellCboxItem* item);
  void HideDropDown();
  void Choose(TVellCboxItem* item);
  void DropMove(int x, int y);
  void DropLeave();
  void DropDownPress();
  void DropUp();
  void Scrolled(int position);

  TComboList list_;
  base::String text_;
  int alpha_ = 255;
  int alpha_width_ = 2;
  skin::TVellPopupMenu* edit_menu_ = nullptr;
  bool show_check_box_ = false;
  int show_item_count_ = 8;
  classlib::TColor edit_sel_color_ = 0x00FFFF;
  int out_width_ = 2;
  int btn_offset_ = 0;
  std::unique_ptr<skin::TVellPadding> box_split_, form_split_, item_split_;
  int box_state_count_ = 4;
  int btn_state_count_ = 4;
  int item_state_count_ = 4;
  int check_state_count_ = 4;
  bool extra_btn_ = false;
  bool extra_btn_left_ = false;
  base::String extra_btn_hint_;
  bool can_input_ = false;
  int img_index_ = -1;
  classlib::TImageList* image_list_ = nullptr;
  TVellScrollBarRes* ver_scroll_res_ = nullptr;
  std::unique_ptr<TPngImage> img_box_, img_form_, img_btn_, img_extra_btn_, img_item_, img_check_,
      img_edit_input_;

  int item_height_ = 22;
  bool btn_hot_ = false, btn_down_ = false, extra_hot_ = false, extra_down_ = false;
  TRect btn_rect_{};
  TRect extra_btn_rect_ = kNoRect;
  TRect text_rect_{};
  bool text_truncated_ = false;
  TruncationHint hint_;
  int box_state_ = -1;
  int drawn_icon_ = -1;
  std::array<skin::PngPtr, 4> box_frames_, btn_frames_, extra_frames_, check_frames_;
  std::array<skin::PngPtr, 2> item_frames_;
  skin::PngPtr drop_background_;
  TBitmap drop_bitmap_;
  TVellListForm* drop_down_ = nullptr;
  TVellDirectScrollBar* scroll_bar_ = nullptr;
  TVellDirectEdit* edit_ = nullptr;
  base::String saved_hint_;
  bool extra_hint_shown_ = false;
  bool loaded_ = false;
};

// Registers the combo box for form resources; RegisterDirectClasses calls it.
void RegisterComboboxClass();

}  // namespace vt::direct
