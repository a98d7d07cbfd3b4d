// The menu component: properties, the item list, shortcuts and the frames cut at loading.
#include "ui/skin/popup_menu.h"

#include "classlib/application.h"
#include "ui/skin/menu_form.h"

namespace vt::skin {

using classlib::TComponent;
using classlib::TOperation;

TVellPopupMenu::TVellPopupMenu(TComponent* owner)
    : TPopupMenu(owner),
      img_back_(std::make_unique<TPngImage>()),
      img_item_(std::make_unique<TPngImage>()),
      img_btn_updown_(std::make_unique<TPngImage>()),
      img_line_(std::make_unique<TPngImage>()),
      img_sub_arrow_(std::make_unique<TPngImage>()),
      img_check_(std::make_unique<TPngImage>()),
      img_radio_(std::make_unique<TPngImage>()),
      img_bar_(std::make_unique<TPngImage>()),
      img_bar_logo_(std::make_unique<TPngImage>()),
      img_bar_caption_(std::make_unique<TPngImage>()),
      img_split_(std::make_unique<TVellPadding>()),
      item_split_(std::make_unique<TVellPadding>()) {
  // The font setters call Assign on these objects, so every slot must be filled before the first
  // property is set.
  for (auto& font : fonts_) font = std::make_unique<classlib::TFont>();
}

TVellPopupMenu::~TVellPopupMenu() {
  if (shown_ && classlib::Application) classlib::Application->HoldHints(false);
  if (repeat_timer_) repeat_timer_->SetEnabled(false);
  // Windows go from the deepest level up, and the item pointers are cleared before ClearItems
  // destroys the items they refer to.
  for (int level = 3; level >= 1; --level) DropLevelForm(level);
  hot_item_ = pressed_item_ = open_item_ = open_sub_item_ = nullptr;
  ClearItems();
}

// Null swaps in a new empty image, so the field itself stays non-null, but a pointer fetched
// earlier through a getter such as ImgBack no longer holds.
void TVellPopupMenu::CopyPng(std::unique_ptr<TPngImage>& field, const TPngImage* png) {
  if (png)
    field->Assign(png);
  else
    field = std::make_unique<TPngImage>();
}

void TVellPopupMenu::SetImageList(classlib::TImageList* list) {
  if (list == image_list_) return;
  if (image_list_) image_list_->RemoveFreeNotification(this);
  image_list_ = list;
  // Asks to be told when the list is destroyed, so that Notification can drop the pointer.
  if (list) list->FreeNotification(this);
}

void TVellPopupMenu::Notification(TComponent* component, TOperation operation) {
  TPopupMenu::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == image_list_) image_list_ = nullptr;
  // A level's window can be destroyed from outside the menu; its pointer must not outlive it.
  for (LevelData& data : levels_)
    if (data.state.Form == component) data.state.Form = nullptr;
}

void TVellPopupMenu::AddItem(TVellMenuItem* item, int index) {
  if (!item) return;
  root_.Insert(item, index);
  // Shortcuts are listed in the order of AddItem calls, not by index, so an item inserted at index
  // 0 later on still comes after the earlier ones in IsShortCut.
  RegisterShortCuts(item);
}

void TVellPopupMenu::ClearItems() {
  while (!root_.items_.empty()) root_.items_.pop_back();
  // The list holds plain pointers to the items just removed, so it must be emptied with them.
  shortcut_list_.clear();
}

// Pre-order over the item's tree, as the items stand when it joins the menu.
void TVellPopupMenu::RegisterShortCuts(TVellMenuItem* item) {
  if (item->ShortCut() != classlib::scNone) shortcut_list_.push_back(item);
  for (const auto& sub : item->items_) {
    // The recursive call tests the sub-item's own shortcut first, so a sub-item with children is
    // listed once, ahead of them.
    if (sub->HasItems())
      RegisterShortCuts(sub.get());
    else if (sub->ShortCut() != classlib::scNone)
      shortcut_list_.push_back(sub.get());
  }
}

namespace {
// The shortcut decoded into its key and shift state, both equal to what was pressed.
bool SameShortCut(classlib::TShortCut shortcut, classlib::TShiftState shift, uint16_t key) {
  using classlib::TShiftStateItem;
  // The shift states must match exactly: scCtrl with key 0x53 matches Ctrl alone, not Ctrl and
  // Shift together.
  classlib::TShiftState decoded;
  if (shortcut & classlib::scShift) decoded.Include(TShiftStateItem::ssShift);
  if (shortcut & classlib::scCtrl) decoded.Include(TShiftStateItem::ssCtrl);
  if (shortcut & classlib::scAlt) decoded.Include(TShiftStateItem::ssAlt);
  return key == (shortcut & 0xFF) && shift == decoded;
}
}  // namespace

bool TVellPopupMenu::IsShortCut(classlib::TShiftState shift, uint16_t key) {
  for (TVellMenuItem* item : shortcut_list_) {
    // Hidden and disabled items are passed over, so a later item with the same shortcut can still
    // run.
    if (!item->Visible || !item->Enabled) continue;
    if (!SameShortCut(item->ShortCut(), shift, key)) continue;
    // The menu is closed before the handler runs; the key counts as handled even if the item has
    // no OnClick.
    CloseMenu();
    if (item->OnClick) item->OnClick(item);
    return true;
  }
  return false;
}

namespace {
// Frames 0..n-1 of a strip of `count` frames; fewer when the strip has fewer.
template <size_t N>
void CutFrames(TPngImage* strip, int count, std::array<PngPtr, N>& out) {
  for (auto& frame : out) frame.reset();
  if (!strip || strip->Empty() || count <= 0) return;
  // The count still sets the frame width: a strip of six cut into three slots yields its first
  // three sixths.
  for (int i = 0; i < static_cast<int>(N) && i < count; ++i) out[i] = GetPngFrame(strip, count, i);
}
}  // namespace

void TVellPopupMenu::Loaded() {
  TPopupMenu::Loaded();
  if (Designing()) return;
  // The image setters only copy the picture, so the frames cut here show what the images hold when
  // loading ends.
  CutFrames(img_sub_arrow_.get(), sub_arrow_state_count_, arrow_frames_);
  CutFrames(img_check_.get(), 2, check_frames_);
  CutFrames(img_radio_.get(), 2, radio_frames_);
  CutFrames(img_btn_updown_.get(), 6, button_frames_);
  if (Has(img_line_)) img_line_->CreateAlpha();
}

}  // namespace vt::skin
