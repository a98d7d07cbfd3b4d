#include <gtest/gtest.h>

#include "classlib/hint_window.h"
#include "menu_fixture.h"

namespace vt::skin::test {
namespace {

using win::RECT;

RECT Box(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// Level 1 is 138 x 97, level 2 ("Recent") 82 x 90, level 3 ("More") 51 x 66; "Recent" sits
// at y 39 of level 1 and "More" at y 34 of level 2. The work area is 1920 x 1040.
TEST_F(MenuTest, PlacesLevelsInsideTheWorkArea) {
  struct Case {
    const char* name;
    int x, y;
    RECT level1, level2, level3;
  } const cases[] = {
      {"room everywhere", 200, 150, Box(200, 150, 138, 97), Box(330, 189, 82, 90),
       Box(404, 223, 51, 66)},
      {"right and bottom edge: level 1 flips left and moves up", 1900, 1030,
       Box(1762, 943, 138, 97), Box(1688, 475, 82, 90), Box(1762, 509, 51, 66)},
      {"level 2 opens on the left and halfway up", 1760, 950, Box(1760, 943, 138, 97),
       Box(1686, 475, 82, 90), Box(1760, 509, 51, 66)},
      {"level 3 lines up its bottom with level 2", 200, 905, Box(200, 905, 138, 97),
       Box(330, 944, 82, 90), Box(404, 968, 51, 66)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMenu();
    std::vector<TVellMenuItem*> items = ThreeLevels();
    Load();
    menu_->Popup(c.x, c.y);
    ASSERT_TRUE(menu_->Shown());
    EXPECT_EQ(LevelRect(1), c.level1);
    MoveTo(On(1, items[2]));
    ASSERT_TRUE(LevelWindow(2));
    EXPECT_EQ(LevelRect(2), c.level2);
    MoveTo(On(2, items[2]->GetItem(1)));
    ASSERT_TRUE(LevelWindow(3));
    EXPECT_EQ(LevelRect(3), c.level3);
    menu_->CloseMenu();
    Settle();
  }
}

TEST_F(MenuTest, HoverOpensSubLevelsAndAnotherItemClosesThem) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  Load();
  menu_->Popup(200, 150);
  EXPECT_EQ(win::GetActiveWindow(), LevelWindow(1));
  MoveTo(On(1, items[2]));
  EXPECT_EQ(menu_->OpenItem(), items[2]);
  EXPECT_EQ(win::GetActiveWindow(), LevelWindow(1));  // sub-levels never take it
  TVellMenuItem* more = items[2]->GetItem(1);
  MoveTo(On(2, more));
  EXPECT_EQ(menu_->OpenSubItem(), more);
  EXPECT_EQ(menu_->HotItem(), more);
  EXPECT_EQ(MenuWindowsShown(), 3);
  MoveTo(On(2, items[2]->GetItem(0)));
  EXPECT_EQ(menu_->OpenSubItem(), nullptr);
  EXPECT_EQ(MenuWindowsShown(), 2);
  MoveTo(On(1, items[3]));
  EXPECT_EQ(menu_->OpenItem(), nullptr);
  EXPECT_EQ(MenuWindowsShown(), 1);
  Settle();
  EXPECT_EQ(MenuWindowsAlive(), 1);
}

// The click's handler closes the menu from inside the level window's own mouse handler: the
// windows are hidden at once and freed once the handler has returned.
TEST_F(MenuTest, AClickRunsTheItemOnceAndClosesEveryLevel) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  TVellMenuItem* x = items[2]->GetItem(1)->GetItem(0);
  int clicks = 0, closes = 0;
  menu_->OnMenuClose = [&](classlib::TObject*) { ++closes; };
  x->OnClick = [&](classlib::TObject* sender) {
    EXPECT_EQ(sender, x);
    ++clicks;
    EXPECT_FALSE(menu_->Shown());
    EXPECT_EQ(MenuWindowsShown(), 0);
    EXPECT_EQ(MenuWindowsAlive(), 3);
  };
  Load();
  menu_->Popup(200, 150);
  MoveTo(On(1, items[2]));
  MoveTo(On(2, items[2]->GetItem(1)));
  const gdi::Point at = On(3, x);
  hb_->Click(at.x, at.y);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closes, 1);
  Settle();
  EXPECT_EQ(MenuWindowsAlive(), 0);
  EXPECT_EQ(menu_->Level(1).Form, nullptr);
}

TEST_F(MenuTest, AClickOnAnItemWithSubItemsLeavesTheMenuOpen) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  int clicks = 0;
  items[2]->OnClick = [&](classlib::TObject*) { ++clicks; };
  Load();
  menu_->Popup(200, 150);
  const gdi::Point at = On(1, items[2]);
  hb_->Click(at.x, at.y);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(menu_->Shown());
  EXPECT_EQ(menu_->PressedItem(), nullptr);
  EXPECT_EQ(MenuWindowsShown(), 2);
}

TEST_F(MenuTest, ALeftPressAndARightReleaseClick) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  int clicks = 0;
  items[3]->OnClick = [&](classlib::TObject*) { ++clicks; };
  Load();
  menu_->Popup(200, 150);
  MoveTo(On(1, items[3]));
  hb_->Press(0);
  EXPECT_EQ(menu_->PressedItem(), items[3]);
  hb_->Press(1);
  hb_->Release(1);
  EXPECT_EQ(clicks, 1);
  hb_->Release(0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(menu_->Shown());
}

TEST_F(MenuTest, RadioItemsClearTheirCheckedSiblingsOfTheirGroup) {
  struct Case {
    const char* name;
    int clicked;
    std::vector<bool> before, after;
  } const cases[] = {
      // Items 0-2: radio, group 1; item 3: radio, group 2; item 4: plain, group 1.
      {"unchecked item checks, its group clears", 0, {0, 1, 1, 1, 1}, {1, 0, 0, 1, 1}},
      {"checked item unchecks, the group stays", 1, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 0}},
      {"group -1 clears nothing", 5, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMenu();
    std::vector<TVellMenuItem*> items;
    for (int i = 0; i < 6; ++i) {
      TVellMenuItem* item = Item(u"r");
      item->RadioItem = i != 4;
      item->AutoCheck = true;
      item->GroupIndex = i == 3 ? 2 : i == 5 ? -1 : 1;
      if (i < 5) item->SetChecked(c.before[static_cast<size_t>(i)]);
      menu_->AddItem(item);
      items.push_back(item);
    }
    menu_->ClickItem(items[static_cast<size_t>(c.clicked)]);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i]->Checked(), c.after[i]) << i;
  }
}

TEST_F(MenuTest, OnBeforPopupCanRefuse) {
  ThreeLevels();
  Load();
  bool allow = true;
  int popups = 0, closes = 0;
  menu_->OnBeforPopup = [&](classlib::TObject*, bool& can_show) { can_show = allow; };
  menu_->OnPopup = [&](classlib::TObject*) { ++popups; };
  menu_->OnMenuClose = [&](classlib::TObject*) { ++closes; };
  menu_->Popup(200, 150);
  EXPECT_TRUE(menu_->Shown());
  allow = false;
  menu_->Popup(300, 150);  // closes the shown menu first all the same
  EXPECT_FALSE(menu_->Shown());
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(closes, 1);
  Settle();
  EXPECT_EQ(MenuWindowsAlive(), 0);
}

TEST_F(MenuTest, TheWheelScrollsOnlyTheDeepestOpenLevel) {
  SetWorkArea({0, 0, 1920, 530});
  ManyItems(30, true);
  Load();
  menu_->Popup(200, 5);
  ASSERT_TRUE(menu_->Level(1).Scrolling);
  MoveTo(On(1, menu_->GetItem(0)));
  ASSERT_TRUE(LevelWindow(2));
  hb_->Wheel(-120);
  EXPECT_EQ(menu_->Level(1).TopIndex, 0);  // level 2 is open and does not scroll
  MoveTo(On(1, menu_->GetItem(1)));
  ASSERT_FALSE(LevelWindow(2));
  hb_->Wheel(-120);
  hb_->Wheel(-120);
  EXPECT_EQ(menu_->Level(1).TopIndex, 2);
  hb_->Wheel(120);
  EXPECT_EQ(menu_->Level(1).TopIndex, 1);
}

// Wherever the wheel arrives, the focused level-1 window or a sub-level under the pointer.
TEST_F(MenuTest, TheWheelScrollsAnOpenSubLevelThatScrolls) {
  SetWorkArea({0, 0, 1920, 530});
  TVellMenuItem* long_list = Item(u"Long");
  for (int i = 0; i < 30; ++i) Item(u"entry", long_list);
  menu_->AddItem(long_list);
  Load();
  menu_->Popup(200, 5);
  MoveTo(On(1, long_list));
  ASSERT_TRUE(menu_->Level(2).Scrolling);
  hb_->Wheel(-120);
  EXPECT_EQ(menu_->Level(2).TopIndex, 1);
  win::SendMessage(LevelWindow(2), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, -120 & 0xFFFF), 0);
  EXPECT_EQ(menu_->Level(2).TopIndex, 2);
  EXPECT_EQ(menu_->Level(1).TopIndex, 0);
}

// With a 530-pixel work area the level is 510 high and shows 20 of its 30 items.
TEST_F(MenuTest, HoldingAScrollButtonRepeatsUntilTheLastTopIndex) {
  SetWorkArea({0, 0, 1920, 530});
  ManyItems(30);
  Load();
  menu_->Popup(200, 5);
  const TVellMenuLevel& s = menu_->Level(1);
  ASSERT_EQ(s.VisibleCount, 20);
  MoveTo(OnRect(1, s.DownRect));
  EXPECT_TRUE(s.DownHot);
  hb_->Press(0);
  EXPECT_EQ(s.TopIndex, 1);  // at once
  const unsigned delay = TVellPopupMenu::RepeatDelay(), rate = TVellPopupMenu::RepeatRate();
  EXPECT_EQ(delay, 400u);  // Windows' default delay 1 and speed 31
  EXPECT_EQ(rate, 14u);
  hb_->AdvanceTime(delay - 1);
  EXPECT_EQ(s.TopIndex, 1);
  hb_->AdvanceTime(1);
  EXPECT_EQ(s.TopIndex, 2);
  hb_->AdvanceTime(rate * 3);
  EXPECT_EQ(s.TopIndex, 5);
  hb_->AdvanceTime(rate * 20);
  EXPECT_EQ(s.TopIndex, 10);
  hb_->Release(0);
  EXPECT_FALSE(s.DownPressed);

  MoveTo(OnRect(1, s.UpRect));
  hb_->Press(0);
  EXPECT_EQ(s.TopIndex, 9);
  hb_->Release(0);
  hb_->AdvanceTime(delay + rate * 5);
  EXPECT_EQ(s.TopIndex, 9);  // the release stopped the repeat
}

TEST_F(MenuTest, RepeatTimesFollowTheKeyboardSettings) {
  struct Case {
    int delay, speed;
    unsigned delay_ms, rate_ms;
  } const cases[] = {{0, 0, 200, 435}, {3, 31, 800, 14}, {2, 15, 600, 27}};
  for (const Case& c : cases) {
    gdi::SetKeyboardRepeat({c.delay, c.speed});
    EXPECT_EQ(TVellPopupMenu::RepeatDelay(), c.delay_ms);
    EXPECT_EQ(TVellPopupMenu::RepeatRate(), c.rate_ms);
  }
  gdi::SetKeyboardRepeat({});
}

TEST_F(MenuTest, LosingTheActivationClosesTheMenu) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  Load();
  int closes = 0;
  menu_->OnMenuClose = [&](classlib::TObject*) { ++closes; };
  menu_->Popup(200, 150);
  MoveTo(On(1, items[2]));
  hb_->SwitchAway();
  EXPECT_FALSE(menu_->Shown());
  EXPECT_GE(closes, 1);
  EXPECT_EQ(MenuWindowsShown(), 0);
  Settle();
  EXPECT_EQ(MenuWindowsAlive(), 0);
}

TEST_F(MenuTest, AClickOnTheOwnerClosesTheMenu) {
  ThreeLevels();
  Load();
  int closes = 0;
  menu_->OnMenuClose = [&](classlib::TObject*) { ++closes; };
  menu_->Popup(200, 150);
  hb_->Click(450, 350);
  EXPECT_FALSE(menu_->Shown());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(win::GetActiveWindow(), owner_->Handle());
  Settle();
  EXPECT_EQ(MenuWindowsAlive(), 0);
}

// The menu button's own hint would otherwise come back over the menu it opened, as the
// pointer stays on the button.
TEST_F(MenuTest, OpeningTheMenuPutsAwayTheHintOfTheControlUnderThePointer) {
  classlib::testing::Log log;
  auto* button = new classlib::testing::TRecorder(owner_, &log);
  button->SetParent(owner_);
  button->SetBounds(10, 10, 50, 20);
  button->SetHint(u"Menu");
  button->SetShowHint(true);
  ThreeLevels();
  Load();
  auto hint_shown = [&] { return app_->HintWindow() && app_->HintWindow()->IsShowing(); };
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(app_->HintPause);
  ASSERT_TRUE(hint_shown());
  menu_->Popup(120, 130);
  EXPECT_FALSE(hint_shown());
  hb_->AdvanceTime(app_->HintPause + app_->HintHidePause);
  EXPECT_FALSE(hint_shown());
  EXPECT_TRUE(menu_->Shown());
  // Nor when the pointer leaves the button and comes back while the menu is open.
  hb_->MoveMouse(250, 250);
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(app_->HintPause);
  EXPECT_FALSE(hint_shown());
  // Closed, the menu lets hints show again.
  menu_->CloseMenu();
  hb_->MoveMouse(250, 250);
  hb_->MoveMouse(120, 115);
  hb_->AdvanceTime(app_->HintPause);
  EXPECT_TRUE(hint_shown());
}

TEST_F(MenuTest, PushesTheLevelWithPerPixelAlphaAndTheMenusAlpha) {
  std::vector<TVellMenuItem*> items = ThreeLevels();
  menu_->SetAlpha(235);
  Load();
  menu_->Popup(200, 150);
  const win::HeadlessBackend::NativeWindow* native = hb_->Native(LevelWindow(1));
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->per_pixel);
  EXPECT_EQ(native->alpha, 235);
  ASSERT_EQ(native->image.Width(), 138);
  EXPECT_EQ(native->image.Pixel(0, 0) >> 24, 0u);  // the body's transparent ring
  EXPECT_EQ(native->image.Pixel(3, 50) >> 24, 255u);
  EXPECT_EQ(native->image.Pixel(3, 50) & 0xFFFFFF, 0xFAFAFAu);
  // The hot frame (frame 0 of the item strip) under the hovered item.
  MoveTo(On(1, items[3]));
  native = hb_->Native(LevelWindow(1));
  EXPECT_EQ(native->image.Pixel(items[3]->Bounds.right - 1, items[3]->Bounds.top), 0xFF0A141Eu);
}

}  // namespace
}  // namespace vt::skin::test

namespace vt::skin::test {
namespace {

// Item strip frames are (10, 20, 30) hot, (20, 20, 30) pressed and (30, 20, 30) selected; the
// arrow strip's are the same colours for normal, hot and disabled.
TEST_F(MenuTest, PaintsEachStateWithItsFrameArrowAndFont) {
  menu_->FontDisable()->SetColor(0x00FF00);
  TVellMenuItem* selected = Item(u"Selected");
  selected->Selected = true;
  TVellMenuItem* hot_selected = Item(u"HotSelected");
  hot_selected->Selected = true;
  TVellMenuItem* disabled = Item(u"Disabled");
  Item(u"sub", disabled);
  disabled->Enabled = false;
  TVellMenuItem* plain = Item(u"Plain");
  for (TVellMenuItem* item : {selected, hot_selected, disabled, plain}) menu_->AddItem(item);
  Load();
  menu_->Popup(200, 150);
  MoveTo(On(1, hot_selected));
  const TBitmap& b = menu_->LevelBitmap(1);
  auto corner = [&](const TVellMenuItem* item) {
    return At(b, item->Bounds.left, item->Bounds.top + 1);
  };
  EXPECT_EQ(corner(selected), (Px{30, 20, 30, 255}));
  EXPECT_EQ(corner(hot_selected), (Px{10, 20, 30, 255}));
  EXPECT_EQ(corner(plain), (Px{250, 250, 250, 255}));  // the body shows through
  const Rect& d = disabled->Bounds;
  EXPECT_EQ(At(b, d.right - 2 - 4, (d.top + d.bottom) / 2), (Px{30, 20, 30, 255}));
  bool green = false;
  for (int x = d.left; x < d.right; ++x) green |= At(b, x, d.top + 8) == Px{0, 255, 0, 255};
  EXPECT_TRUE(green);
  hb_->Press(0);
  EXPECT_EQ(corner(hot_selected), (Px{20, 20, 30, 255}));
  hb_->Release(0);
}

// A shortcut text keeps as much room at the row's right as the caption has at its left, and
// at least as much again from the caption; a longer caption widens the level for both.
TEST_F(MenuTest, AShortcutKeepsTheCaptionsMarginAtTheRight) {
  for (const char16_t* caption : {u"Copy", u"Copy the file name"}) {
    NewMenu();
    menu_->FontNormal()->SetColor(0x00FF00);
    TVellMenuItem* copy = Item(caption, nullptr, classlib::scCtrl | 'C');
    menu_->AddItem(copy);
    menu_->AddItem(Item(u"Exit"));
    Load();
    menu_->Popup(200, 150);
    const TBitmap& b = menu_->LevelBitmap(1);
    const Rect& r = copy->Bounds;
    const int y = (r.top + r.bottom) / 2;
    std::vector<int> green;
    for (int x = r.left; x < r.right; ++x)
      if (At(b, x, y) == Px{0, 255, 0, 255}) green.push_back(x);
    ASSERT_FALSE(green.empty());
    const int left = green.front() - r.left, right = r.right - 1 - green.back();
    EXPECT_EQ(right, left) << base::ToUtf8(caption);
    // The widest blank between two text pixels is the one between caption and shortcut.
    int blank = 0;
    for (size_t i = 1; i < green.size(); ++i) blank = std::max(blank, green[i] - green[i - 1] - 1);
    EXPECT_GE(blank, left) << base::ToUtf8(caption);
    menu_->CloseMenu();
  }
}

}  // namespace
}  // namespace vt::skin::test
