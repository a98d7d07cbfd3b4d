/*
 * Keeps the combo box's state, cuts its skin pictures into frames and answers the mouse and focus.
 * Loaded cuts the strips, lays out the two buttons and sets loaded_; until then Redraw and Resize
 * do nothing of their own. Mouse handlers turn positions into the hot and down flags, and Redraw
 * asks the direct form to paint from them. Button rectangles are relative to the box, while
 * text_rect_ is in form coordinates. Components the box merely points to are dropped in
 * Notification when they are destroyed.
 */
#include "ui/direct/combo_box.h"

#include <algorithm>

#include "classlib/application.h"
#include "platform/win/window.h"
#include "ui/direct/combo_watch.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/owned_png.h"
#include "ui/direct/scroll_bar_control.h"
#include "ui/skin/popup_menu.h"

namespace vt::direct {

using classlib::TMouseButton;
using classlib::TShiftState;

TVellDirectCombobox::TVellDirectCombobox(TComponent* owner)
    : TVellDirectParentControl(owner),
      box_split_(std::make_unique<skin::TVellPadding>()),
      form_split_(std::make_unique<skin::TVellPadding>()),
      item_split_(std::make_unique<skin::TVellPadding>()),
      img_box_(std::make_unique<TPngImage>()),
      img_form_(std::make_unique<TPngImage>()),
      img_btn_(std::make_unique<TPngImage>()),
      img_extra_btn_(std::make_unique<TPngImage>()),
      img_item_(std::make_unique<TPngImage>()),
      img_check_(std::make_unique<TPngImage>()),
      img_edit_input_(std::make_unique<TPngImage>()) {
  // A resize that arrives during construction finds loaded_ still false and cuts nothing.
  SetBounds(Left(), Top(), 150, 25);
  SetColor(0xFFFFFF);
  SetTabStop(true);
}

TVellDirectCombobox::~TVellDirectCombobox() {
  UnwatchDropDown(this);
  list_.Clear();
  // The drop-down and the edit are owned components; they go with the box, after it has
  // stopped hearing from them.
  if (drop_down_) {
    drop_down_->OnMouseMove = nullptr;
    drop_down_->OnMouseLeave = nullptr;
    drop_down_->OnMouseDown = nullptr;
    drop_down_->OnMouseUp = nullptr;
    drop_down_->OnDeactivate = nullptr;
  }
  if (scroll_bar_) {
    scroll_bar_->OnScroll = nullptr;
    scroll_bar_->OnNeedRepaint = nullptr;
  }
}

// Items.

TVellCboxItem* TVellDirectCombobox::AddItem() {
  // The list owns the item; the caller fills it in through the returned pointer and must not
  // delete it.
  TVellCboxItem* item = list_.Append(std::make_unique<TVellCboxItem>());
  item->Owner = this;
  return item;
}

// The item must come from new and belong to nobody else, because a unique_ptr takes it here;
// appending the same pointer twice would give it two owners. Returns the new item's index, 0 for
// the first, or -1 for null.
int TVellDirectCombobox::AppendItem(TVellCboxItem* item) {
  if (!item) return -1;
  item->Owner = this;
  list_.Append(std::unique_ptr<TVellCboxItem>(item));
  return list_.Count() - 1;
}

void TVellDirectCombobox::ClearItems() {
  list_.Clear();
}

// Selecting an item copies its caption into text_, so the text outlives a later deselection with
// -1. Choosing the current index again still raises OnChange, which comes last so that the handler
// sees the new selection and text.
void TVellDirectCombobox::SetIndex(int index) {
  if (index == -1) {
    list_.Selected = nullptr;
    return;
  }
  TVellCboxItem* item = list_.Get(index);
  if (!item) return;
  list_.Selected = item;
  text_ = item->Caption;
  Redraw();
  if (OnChange) OnChange(item);
}

// Changes the shown text alone: the selected item stays and OnChange is not raised.
void TVellDirectCombobox::SetText(const base::String& text) {
  if (text == text_) return;
  text_ = text;
  Redraw();
}

// Properties.

void TVellDirectCombobox::SetEditMenu(skin::TVellPopupMenu* menu) {
  if (menu == edit_menu_) return;
  edit_menu_ = menu;
  // Asks to be told of the menu's destruction, so Notification can clear the pointer. A menu
  // replaced earlier may still notify, but it no longer matches edit_menu_ and is ignored.
  if (menu) menu->FreeNotification(this);
}

void TVellDirectCombobox::SetBtnOffSet(int value) {
  if (value == btn_offset_) return;
  btn_offset_ = value;
  LayOutExtraButton();
  Redraw();
}

void TVellDirectCombobox::SetExtraBtnLeft(bool value) {
  if (value == extra_btn_left_) return;
  extra_btn_left_ = value;
  LayOutExtraButton();
  Redraw();
}

// With -1 the icon comes from the selected item's ImageIndex; any other value overrides the
// item's.
void TVellDirectCombobox::SetImgIndex(int value) {
  if (value == img_index_) return;
  img_index_ = value;
  Redraw();
}

void TVellDirectCombobox::SetImagelist(classlib::TImageList* list) {
  if (list == image_list_) return;
  image_list_ = list;
  if (list) list->FreeNotification(this);
  Redraw();
}

void TVellDirectCombobox::SetVerScrollRes(TVellScrollBarRes* res) {
  if (res == ver_scroll_res_) return;
  ver_scroll_res_ = res;
  if (res) res->FreeNotification(this);
}

void TVellDirectCombobox::SetImgBox(const TPngImage* png) {
  AssignOwnedPng(img_box_, png);
}
void TVellDirectCombobox::SetImgForm(const TPngImage* png) {
  AssignOwnedPng(img_form_, png);
}
// A picture set after loading does not change the button frames, which are cut only in Loaded; the
// box and item strips are cut again by Resize.
void TVellDirectCombobox::SetImgBtn(const TPngImage* png) {
  AssignOwnedPng(img_btn_, png);
}
void TVellDirectCombobox::SetImgExtraBtn(const TPngImage* png) {
  AssignOwnedPng(img_extra_btn_, png);
}
void TVellDirectCombobox::SetImgitem(const TPngImage* png) {
  AssignOwnedPng(img_item_, png);
}
void TVellDirectCombobox::SetImgCheck(const TPngImage* png) {
  AssignOwnedPng(img_check_, png);
}
void TVellDirectCombobox::SetImgEditInput(const TPngImage* png) {
  AssignOwnedPng(img_edit_input_, png);
}

void TVellDirectCombobox::Notification(TComponent* component, classlib::TOperation operation) {
  TVellDirectParentControl::Notification(component, operation);
  if (operation != classlib::TOperation::opRemove) return;
  if (component == image_list_) {
    image_list_ = nullptr;
    Redraw();
  }
  if (component == edit_menu_) edit_menu_ = nullptr;
  if (component == ver_scroll_res_) ver_scroll_res_ = nullptr;
  // The drop-down, scroll bar and edit can be destroyed before the box; clearing the pointers
  // keeps the destructor and Resize off freed components.
  if (component == drop_down_) drop_down_ = nullptr;
  if (component == scroll_bar_) scroll_bar_ = nullptr;
  if (component == edit_) edit_ = nullptr;
}

void TVellDirectCombobox::Redraw() {
  if (Designing() || !loaded_ || !DirectForm()) return;
  DirectForm()->DrawParentControl(this);
}

// Loading.

void TVellDirectCombobox::Loaded() {
  TVellDirectParentControl::Loaded();
  if (Designing()) return;
  // Comes before the button layout because it may change the box's height, on which the buttons
  // are centred.
  CutBoxFrames();
  for (int i = 0; i < 4; ++i) {
    btn_frames_[i] = skin::GetPngFrame(img_btn_.get(), btn_state_count_, i);
    extra_frames_[i] = skin::GetPngFrame(img_extra_btn_.get(), btn_state_count_, i);
    // Check frames exist only for a strip of exactly four states.
    check_frames_[i] = check_state_count_ == 4 && !IsEmptyPng(img_check_.get())
                           ? skin::GetPngFrame(img_check_.get(), 4, i)
                           : nullptr;
  }
  CutItemFrames();
  LayOutButton();
  LayOutExtraButton();
  // Set last: if the SetBounds in CutBoxFrames leads to Resize, that call returns early instead of
  // laying out half-loaded frames.
  loaded_ = true;
}

void TVellDirectCombobox::Resize() {
  TVellDirectParentControl::Resize();
  if (!loaded_) return;
  CutBoxFrames();
  CutItemFrames();
  LayOutButton();
  LayOutExtraButton();
  if (!edit_) return;
  // The edit ends where the text does: 2 pixels before the first button.
  const bool extra_right = extra_btn_rect_ != kNoRect && !extra_btn_left_;
  const int text_right = (extra_right ? extra_btn_rect_.left : btn_rect_.left) - 2;
  // With the button's left edge at 129 and the edit at 8, text_right is 127 and the width 117. The
  // max stops a very narrow box from asking for a negative width.
  edit_->SetBounds(edit_->Left(), edit_->Top(), std::max(text_right - 2 - edit_->Left(), 0),
                   edit_->Height());
}

void TVellDirectCombobox::CutBoxFrames() {
  for (auto& frame : box_frames_) frame.reset();
  const skin::TVellPadding& s = *box_split_;
  // The old frames are already gone here, so a missing picture or a right split before the left
  // one leaves the box without a frame.
  if (s.Right() < s.Left() || IsEmptyPng(img_box_.get()) || box_state_count_ < 1) return;
  // The strip is divided by its full state count, but only the first four frames fit the array.
  for (int i = 0; i < std::min(box_state_count_, 4); ++i) {
    skin::PngPtr frame = skin::GetPngFrame(img_box_.get(), box_state_count_, i);
    // Equal split edges mean no stretching: the frame keeps its own width.
    if (frame && s.Left() < s.Right())
      frame = skin::StretchPngHorzTiled(frame.get(), s.Left(), s.Right(), Width(),
                                        skin::kNoTintColor, 255);
    box_frames_[static_cast<size_t>(i)] = std::move(frame);
  }
  // The box takes the height of its skin. Should this come back through Resize, the heights then
  // agree and the recursion ends.
  if (box_frames_[0] && box_frames_[0]->Height() != Height())
    SetBounds(Left(), Top(), Width(), box_frames_[0]->Height());
}

void TVellDirectCombobox::CutItemFrames() {
  for (auto& frame : item_frames_) frame.reset();
  // Rows take one or two states; the initial count of 4 cuts nothing until ItemStateCount is set.
  if (IsEmptyPng(img_item_.get()) || (item_state_count_ != 1 && item_state_count_ != 2)) return;
  const skin::TVellPadding& s = *item_split_;
  // A box 150 wide with the initial alpha_width_ of 2 gives rows of 150 - 4 - 4 = 142.
  const int width = Width() - 2 * alpha_width_ - 4;
  for (int i = 0; i < item_state_count_; ++i) {
    skin::PngPtr frame = skin::GetPngFrame(img_item_.get(), item_state_count_, i);
    if (frame && s.Left() < s.Right())
      frame = skin::StretchPngHorzTiled(frame.get(), s.Left(), s.Right(), width, skin::kNoTintColor,
                                        255);
    item_frames_[static_cast<size_t>(i)] = std::move(frame);
  }
  // Without a row picture item_height_ keeps its last value, 22 at first.
  if (item_frames_[0] && item_frames_[0]->Height() > 0) item_height_ = item_frames_[0]->Height();
}

// Without a button picture the rectangle is empty at the right end: the text reaches there
// and the pointer is never over the button.
void TVellDirectCombobox::LayOutButton() {
  const TPngImage* frame = btn_frames_[0].get();
  if (!frame) {
    const int right = Width() - 1 - btn_offset_;
    btn_rect_ = {right, 0, right, 0};
    return;
  }
  btn_rect_.top = (Height() - frame->Height()) / 2;
  btn_rect_.bottom = btn_rect_.top + frame->Height();
  // In a box 150 by 25 with no offset, a 20 by 17 frame lands at left 129, right 149, top 4,
  // bottom 21.
  btn_rect_.right = Width() - 1 - btn_offset_;
  btn_rect_.left = btn_rect_.right - frame->Width();
}

void TVellDirectCombobox::LayOutExtraButton() {
  const TPngImage* frame = extra_frames_[0].get();
  if (!extra_btn_ || !frame) {
    // kNoRect is how the painting and the mouse code learn that there is no extra button.
    extra_btn_rect_ = kNoRect;
    return;
  }
  TRect& r = extra_btn_rect_;
  r.top = (Height() - frame->Height()) / 2;
  r.bottom = r.top + frame->Height();
  if (extra_btn_left_) {
    r.left = btn_offset_ + 2;
    r.right = r.left + frame->Width();
  } else {
    // Measured from the drop-down button, so LayOutButton must have run first: a button at 129
    // puts this right edge at 127.
    r.right = btn_rect_.left - 2;
    r.left = r.right - frame->Width();
  }
}

void TVellDirectCombobox::SetExtraBtn(bool value) {
  if (value == extra_btn_) return;
  extra_btn_ = value;
  LayOutExtraButton();
  // FormRect().left turns the box-relative edge into the form coordinates of text_rect_.
  if (extra_btn_rect_ != kNoRect && !extra_btn_left_)
    text_rect_.right = FormRect().left + extra_btn_rect_.left - 2;
  if (edit_ && edit_->Visible())
    edit_->SetBounds(edit_->Left(), edit_->Top(), text_rect_.Width(), edit_->Height());
  Redraw();
}

// The mouse on the box.

void TVellDirectCombobox::MouseMove(TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  TVellDirectParentControl::MouseMove(shift, x, y);
  const TPoint p{x, y};
  const bool btn_hot = btn_rect_.Contains(p);
  const bool extra_hot = extra_btn_rect_ != kNoRect && extra_btn_rect_.Contains(p);
  // The hint changes only on entering or leaving the button, so the old flag must be compared
  // before it is overwritten below.
  if (extra_hot && !extra_hot_) ShowExtraHint();
  if (!extra_hot && extra_hot_) HideExtraHint();
  if (btn_hot == btn_hot_ && extra_hot == extra_hot_) return;
  btn_hot_ = btn_hot;
  extra_hot_ = extra_hot;
  Redraw();
}

void TVellDirectCombobox::ShowExtraHint() {
  // The extra_hint_shown_ test also protects saved_hint_: a second pass would save the button's
  // hint as the box's own.
  if (extra_btn_hint_.empty() || !ShowHint() || extra_hint_shown_) return;
  extra_hint_shown_ = true;
  saved_hint_ = Hint();
  SetHint(extra_btn_hint_);
  win::POINT p{};
  win::GetCursorPos(&p);
  if (classlib::Application) classlib::Application->ActivateHint({p.x, p.y});
}

// The hint comes back only when it was taken, so a leave never writes over the box's hint.
void TVellDirectCombobox::HideExtraHint() {
  if (extra_btn_hint_.empty() || !extra_hint_shown_) return;
  extra_hint_shown_ = false;
  if (classlib::Application) classlib::Application->CancelHint();
  SetHint(saved_hint_);
}

void TVellDirectCombobox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  if (!Focused() && CanFocus()) SetFocus();
  // The part pressed is the one the last MouseMove found hot; x and y are not tested again.
  if (extra_hot_)
    extra_down_ = true;
  else if (btn_hot_)
    btn_down_ = true;
  else if (Hot() && !Pressed())
    ShowEdit();
  TVellDirectParentControl::MouseDown(button, shift, x, y);
}

void TVellDirectCombobox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  TVellDirectParentControl::MouseUp(button, shift, x, y);
  if (extra_down_) {
    // The flag is cleared and the box repainted before the event, so a handler finds the button
    // already released.
    extra_down_ = false;
    Redraw();
    if (extra_hot_ && OnExtraBtnClick) OnExtraBtnClick(this);
  } else if (btn_down_) {
    btn_down_ = false;
    Redraw();
    // A release anywhere on the box counts, not just on the button. OnbtnClick runs first, so it
    // can fill the items before they are shown.
    if (btn_hot_ || Hot()) {
      if (OnbtnClick) OnbtnClick(this);
      DropDown();
    }
  } else if (button == TMouseButton::mbLeft && !can_input_) {
    // A box that takes no typing drops down from its whole face; an editable one only from its
    // button.
    DropDown();
  }
}

void TVellDirectCombobox::PointerLeft() {
  HideExtraHint();
  // Cleared even if the box is disabled or no longer hot, since a button left hot would keep the
  // drop-down from closing on deactivation.
  if (DroppedDown()) btn_hot_ = false;
  if (Enabled() && Hot()) {
    btn_hot_ = extra_hot_ = false;
    Redraw();
  }
}

void TVellDirectCombobox::FocusChanged(bool arrived) {
  if (arrived) {
    if (OnGetFocus) OnGetFocus(this);
  } else if (!edit_ || !edit_->Visible()) {
    // Not raised while the edit shows, since focus passing from the box to its own edit is not a
    // loss.
    if (OnLostFocus) OnLostFocus(this);
  }
  Redraw();
}

void TVellDirectCombobox::WndProc(classlib::TMessage& message) {
  switch (message.Msg) {
    case classlib::CM_MOUSELEAVE:
      // Runs before the base class handles the leave, because PointerLeft still asks Hot().
      PointerLeft();
      break;
    case win::WM_SETFOCUS:
      // The base class goes first, so OnGetFocus and the repaint follow its own focus handling.
      TVellDirectParentControl::WndProc(message);
      FocusChanged(true);
      return;
    case win::WM_KILLFOCUS:
      TVellDirectParentControl::WndProc(message);
      FocusChanged(false);
      return;
    default:
      break;
  }
  TVellDirectParentControl::WndProc(message);
}

}  // namespace vt::direct
