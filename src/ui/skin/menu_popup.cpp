// Showing and closing the menu's level windows, and what a click on an item does.
#include "classlib/application.h"
#include "platform/gdi/system.h"
#include "platform/win/window.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/popup_menu.h"

namespace vt::skin {

using namespace win;
using classlib::TMouseButton;
using classlib::TShiftState;

void TVellPopupMenu::Popup(int x, int y) {
  if (shown_) CloseMenu();
  bool can_show = true;
  if (OnBeforPopup) OnBeforPopup(this, can_show);
  if (!can_show) return;
  if (OnPopup) OnPopup(this);
  for (LevelData& data : levels_) data.state.TopIndex = 0;
  LayoutLevel(1);
  TVellMenuLevel& s = Data(1).state;
  if (s.Width == 0 || s.Height == 0 || Data(1).bitmap.Empty()) return;
  TVellMenuForm* form = MakeLevelForm(1);
  form->OnDeactivate = [this](classlib::TObject*) { CloseMenu(); };
  const Rect work = gdi::GetDisplayInfo().work_area;
  int top = y, left = x;
  if (work.bottom < y + s.Height) top = work.bottom - s.Height;
  if (work.right < x + s.Width) left = x - s.Width;
  form->SetBounds(left, top, s.Width, s.Height);
  SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  s.UpHot = s.UpPressed = s.DownHot = s.DownPressed = false;
  // The hint of the control that opened the menu would come back over it.
  if (classlib::Application) classlib::Application->HoldHints(true);
  shown_ = true;
  ShowLevel(1);
  form->Show();
  if (form->HasOwnWindow()) SetFocus(form->Handle());
}

// A level's window with the mouse handlers of that level and the wheel.
TVellMenuForm* TVellPopupMenu::MakeLevelForm(int level) {
  auto* form = new TVellMenuForm(Owner(), this, level == 1);
  form->FreeNotification(this);
  form->OnMouseMove = [this, level](classlib::TObject*, TShiftState, int x, int y) {
    MouseMoveOn(level, x, y);
  };
  form->OnMouseDown = [this, level](classlib::TObject*, TMouseButton button, TShiftState, int,
                                    int) { MouseDownOn(level, button); };
  form->OnMouseUp = [this, level](classlib::TObject*, TMouseButton button, TShiftState, int, int) {
    MouseUpOn(level, button);
  };
  // The deepest open level scrolls, whichever window the wheel reaches: the focused level-1
  // window, or the window under the pointer where the window system sends it there.
  form->OnMouseWheel = [this](classlib::TObject*, TShiftState, int delta, classlib::TPoint, bool&) {
    MouseWheel(delta);
  };
  Data(level).state.Form = form;
  return form;
}

// Pushes the level's bitmap to its window with per-pixel alpha and the menu's constant alpha.
void TVellPopupMenu::ShowLevel(int level) {
  LevelData& data = Data(level);
  TVellMenuForm* form = data.state.Form;
  if (!form || data.bitmap.Empty()) return;
  const POINT dst{form->Left(), form->Top()}, src{0, 0};
  const SIZE size{data.bitmap.Width(), data.bitmap.Height()};
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha_ & 0xFF), AC_SRC_ALPHA};
  UpdateLayeredWindow(form->Handle(), &dst, &size, &data.bitmap.Surface(), &src, 0, &blend,
                      ULW_ALPHA);
}

void TVellPopupMenu::Refresh(int level) {
  LayoutLevel(level, level == 2 ? open_item_ : level == 3 ? open_sub_item_ : nullptr);
  ShowLevel(level);
}

void TVellPopupMenu::OpenSubMenu(int level, TVellMenuItem* item) {
  LayoutLevel(level, item);
  TVellMenuLevel& s = Data(level).state;
  if (s.Width == 0 || s.Height == 0 || !LevelOwner(level, item) || !item->Enabled) return;
  (level == 2 ? open_item_ : open_sub_item_) = item;
  TVellMenuForm* form = MakeLevelForm(level);
  PlaceSubMenu(level, item);
  s.UpHot = s.UpPressed = s.DownHot = s.DownPressed = false;
  ShowLevel(level);
  form->ShowNoActivate();
}

// Beside the parent level at the item's height; on the parent's left when it does not fit on
// its right, overlapping it by AlphaWidth either way.
void TVellPopupMenu::PlaceSubMenu(int level, TVellMenuItem* item) {
  const TVellMenuLevel& s = Data(level).state;
  const TVellMenuForm* parent = Data(level - 1).state.Form;
  const Rect work = gdi::GetDisplayInfo().work_area;
  int top = parent->Top() + item->Bounds.top;
  if (work.bottom < top + s.Height) {
    top = level == 2 ? (work.bottom - s.Height) / 2 : parent->Top() + parent->Height() - s.Height;
  }
  int left = parent->Left() + parent->Width() - alpha_width_;
  if (work.right < left + s.Width) left = parent->Left() + alpha_width_ - s.Width;
  s.Form->SetBounds(left, top, s.Width, s.Height);
}

void TVellPopupMenu::CloseLevel2() {
  open_sub_item_ = nullptr;
  DropLevelForm(2);
  CloseLevel3();
}

void TVellPopupMenu::CloseLevel3() {
  DropLevelForm(3);
}

void TVellPopupMenu::DropLevelForm(int level) {
  TVellMenuForm*& form = Data(level).state.Form;
  if (!form) return;
  form->RemoveFreeNotification(this);
  form->Retire();
  form = nullptr;
}

void TVellPopupMenu::CloseMenu() {
  hot_item_ = pressed_item_ = open_item_ = open_sub_item_ = nullptr;
  if (shown_ && classlib::Application) classlib::Application->HoldHints(false);
  shown_ = false;
  if (repeat_timer_) repeat_timer_->SetEnabled(false);
  for (LevelData& data : levels_) data.state.UpPressed = data.state.DownPressed = false;
  if (OnMenuClose) OnMenuClose(this);
  DropLevelForm(2);
  DropLevelForm(3);
  DropLevelForm(1);
}

void TVellPopupMenu::ClickItem(TVellMenuItem* item) {
  if (!item) return;
  if (item->HasItems()) {
    pressed_item_ = nullptr;
    return;
  }
  if (item->AutoCheck) item->SetChecked(!item->Checked());
  if (item->Checked() && item->RadioItem && item->GroupIndex != -1) {
    const TVellMenuItem* siblings = item->Parent() ? item->Parent() : &root_;
    for (const auto& other : siblings->items_) {
      if (other.get() != item && other->RadioItem && other->GroupIndex == item->GroupIndex)
        other->SetChecked(false);
    }
  }
  CloseMenu();
  // The handler may rebuild the menu and free the item: nothing here touches it afterwards.
  if (item->OnClick) {
    classlib::TNotifyEvent on_click = item->OnClick;
    on_click(item);
  }
}

}  // namespace vt::skin
