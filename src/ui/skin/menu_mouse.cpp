// The pointer on the menu's level windows: hot items and sub-menus, presses and clicks, the
// wheel, and the scroll buttons with their auto-repeat.
#include <cmath>

#include "platform/gdi/system.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/popup_menu.h"

namespace vt::skin {

using classlib::TMouseButton;

unsigned TVellPopupMenu::RepeatDelay() {
  // A delay setting of 1 gives 400 milliseconds.
  return static_cast<unsigned>(gdi::GetKeyboardRepeat().delay + 1) * 200;
}

// Speed 0 gives 435 milliseconds between steps, speed 31 gives 14.
unsigned TVellPopupMenu::RepeatRate() {
  // Rounded half to even, as the current rounding mode does.
  return static_cast<unsigned>(
      std::nearbyint(1000.0 / ((gdi::GetKeyboardRepeat().speed + 1) * 2.3)));
}

// Levels 2 and 3 act only while the item whose Items they show is there.
bool TVellPopupMenu::LevelActive(int level) const {
  if (level == 2) return open_item_ && open_item_->HasItems();
  if (level == 3) return open_sub_item_ && open_sub_item_->HasItems();
  return true;
}

void TVellPopupMenu::MouseMoveOn(int level, int x, int y) {
  // Past this test the owner chosen below is never null.
  if (!LevelActive(level)) return;
  if (ScrollButtonsHover(level, x, y)) return;
  TVellMenuItem* owner = level == 1 ? &root_ : level == 2 ? open_item_ : open_sub_item_;
  TVellMenuItem* const old_hot = hot_item_;
  for (int i = std::max(Data(level).state.TopIndex, 0); i < owner->GetCount(); ++i) {
    TVellMenuItem* it = owner->GetItem(i);
    if (it->IsSeparator() || !it->Visible || !it->Enabled) continue;
    if (it->Bounds.Contains({x, y})) {
      HoverItem(level, it);
      break;
    }
    // The levels share one hot_item_, and it is cleared only when this level's loop reaches it, so
    // a hot item of another level stays.
    if (it == hot_item_) hot_item_ = nullptr;
  }
  if (hot_item_ != old_hot) Refresh(level);
}

// The pointer on an enabled item: it becomes hot, and on levels 1 and 2 any other item's
// sub-menu closes and its own opens at once.
void TVellPopupMenu::HoverItem(int level, TVellMenuItem* item) {
  if (item != hot_item_) {
    hot_item_ = item;
    // A press lapses when another item becomes hot: pressing A and moving to B before the release
    // clicks nothing, as MouseUpOn wants both pointers equal.
    if (pressed_item_ != item) pressed_item_ = nullptr;
  }
  if (level == 1) {
    if (open_item_ != item) open_item_ = nullptr;
    // Moving within the item held in open_item_ changes nothing; a move to another item closes
    // level 2 first.
    if (item != open_item_) {
      CloseLevel2();
      if (item->HasItems()) OpenSubMenu(2, item);
    }
  } else if (level == 2) {
    if (open_sub_item_ && open_sub_item_ != item) open_sub_item_ = nullptr;
    if (item != open_sub_item_) {
      CloseLevel3();
      if (item->HasItems()) OpenSubMenu(3, item);
    }
  }
}

// Only the up button's becoming hot counts as handled.
bool TVellPopupMenu::ScrollButtonsHover(int level, int x, int y) {
  TVellMenuLevel& s = Data(level).state;
  if (!s.Scrolling) return false;
  bool handled = false, changed = false;
  const bool in_up = s.UpRect.Contains({x, y}), in_down = s.DownRect.Contains({x, y});
  if (in_up != s.UpHot) {
    s.UpHot = in_up;
    handled = in_up;
    changed = true;
  }
  if (in_down != s.DownHot) {
    s.DownHot = in_down;
    changed = true;
  }
  if (changed) Refresh(level);
  return handled;
}

void TVellPopupMenu::MouseDownOn(int level, TMouseButton button) {
  if (button != TMouseButton::mbLeft || !LevelActive(level)) return;
  TVellMenuLevel& s = Data(level).state;
  // The scroll buttons are tested before the items, so a press on one does not also press a row
  // lying beneath it.
  if (s.UpHot || s.DownHot) {
    (s.UpHot ? s.UpPressed : s.DownPressed) = true;
    Refresh(level);
    StartRepeat(true);
    return;
  }
  if (!hot_item_) return;
  // Only marks the item; the click comes with the release.
  pressed_item_ = hot_item_;
  Refresh(level);
}

void TVellPopupMenu::MouseUpOn(int level, TMouseButton button) {
  TVellMenuLevel& s = Data(level).state;
  // Goes by the pressed flags, not by the pointer, so a release elsewhere on the level still stops
  // the repeat.
  if (button == TMouseButton::mbLeft && (s.UpPressed || s.DownPressed)) {
    (s.UpPressed ? s.UpPressed : s.DownPressed) = false;
    Refresh(level);
    if (repeat_timer_) repeat_timer_->SetEnabled(false);
    return;
  }
  if (pressed_item_ && pressed_item_ == hot_item_) ClickItem(pressed_item_);
}

// The deepest open level scrolls, and only it.
void TVellPopupMenu::MouseWheel(int delta) {
  const int level = Data(3).state.Form ? 3 : Data(2).state.Form ? 2 : 1;
  if (!Data(level).state.Scrolling) return;
  // A negative delta is the wheel turned toward the user, which scrolls down.
  Step(level, delta < 0);
  Refresh(level);
}

bool TVellPopupMenu::Step(int level, bool down) {
  TVellMenuLevel& s = Data(level).state;
  const TVellMenuItem* owner = level == 1 ? &root_ : level == 2 ? open_item_ : open_sub_item_;
  if (!owner) return false;
  // Same as TopIndex + VisibleCount < count: with 30 entries and 20 visible, the last step down
  // goes from 9 to 10. VisibleCount comes from the last layout of the level.
  if (down && s.TopIndex <= owner->GetCount() - s.VisibleCount - 1) {
    ++s.TopIndex;
    return true;
  }
  if (!down && s.TopIndex > 0) {
    --s.TopIndex;
    return true;
  }
  return false;
}

void TVellPopupMenu::StartRepeat(bool first) {
  if (!repeat_timer_) {
    repeat_timer_ = new classlib::TTimer(this);
    repeat_timer_->SetEnabled(false);
    repeat_timer_->SetOnTimer([this](classlib::TObject*) { RepeatTick(); });
  }
  if (first) {
    // Runs before SetInterval, because RepeatTick sets the interval to the repeat rate itself; the
    // other way round the first delay would be lost.
    RepeatTick();
    repeat_timer_->SetInterval(RepeatDelay());
  } else {
    repeat_timer_->SetInterval(RepeatRate());
  }
  repeat_timer_->SetEnabled(true);
}

void TVellPopupMenu::RepeatTick() {
  if (repeat_timer_) repeat_timer_->SetInterval(RepeatRate());
  for (int level = 1; level <= 3; ++level) {
    const TVellMenuLevel& s = Data(level).state;
    if (!s.DownPressed && !s.UpPressed) continue;
    // At either end of the list Step returns false and nothing is redrawn, though the timer runs
    // on until the release.
    if (Step(level, s.DownPressed)) Refresh(level);
    return;
  }
}

}  // namespace vt::skin
