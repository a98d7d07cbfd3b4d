// A menu on a shown owner form, with skin strips made here so that every size is known: a
// 12 x 12 body whose outer ring is transparent, a three-frame item strip, a line, arrows,
// marks and scroll buttons. Text comes from the fixed-metric engine: 7 pixels a character,
// 16 a line.
#pragma once

#include <string>
#include <vector>

#include "base/dispatcher.h"
#include "classlib/classlib_fixture.h"
#include "platform/gdi/system.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/skin_images.h"

namespace vt::skin::test {

// A strip of `frames` frames of w x h, frame i filled with colour (10 * i + 10, 20, 30, 255).
inline PngPtr Strip(int frames, int w, int h) {
  auto png = TPngImage::CreateBlank(classlib::COLOR_RGBALPHA, 8, frames * w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < frames * w; ++x) Set(*png, x, y, Px{10 * (x / w) + 10, 20, 30, 255});
  return png;
}

inline PngPtr Body() {
  auto png = Solid(12, 12, Px{250, 250, 250, 255});
  for (int i = 0; i < 12; ++i) {
    Set(*png, i, 0, Px{0, 0, 0, 0});
    Set(*png, i, 11, Px{0, 0, 0, 0});
    Set(*png, 0, i, Px{0, 0, 0, 0});
    Set(*png, 11, i, Px{0, 0, 0, 0});
  }
  return png;
}

class MenuTest : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    owner_ = ShownForm(100, 100, 400, 300);
    bold_.SetStyle({classlib::TFontStyle::fsBold});
    NewMenu();
  }
  void TearDown() override {
    gdi::SetDisplayInfo(gdi::DisplayInfo{});
    ClasslibTest::TearDown();
  }

  // A new menu with the strips above in place of the one there was.
  void NewMenu() {
    if (menu_) menu_->Free();
    menu_ = new TVellPopupMenu(owner_);
    menu_->SetImgBack(Body().get());
    menu_->ImgSplit()->SetLeft(4), menu_->ImgSplit()->SetTop(4);
    menu_->ImgSplit()->SetRight(8), menu_->ImgSplit()->SetBottom(8);
    menu_->SetImgItem(Strip(3, 6, 4).get());
    menu_->SetItemStateCount(3);
    menu_->ItemSplit()->SetLeft(2), menu_->ItemSplit()->SetRight(4);
    menu_->SetImgLine(Solid(10, 3, Px{200, 200, 200, 255}).get());
    menu_->SetImgSubArrow(Strip(3, 8, 8).get());
    menu_->SetImgCheck(Strip(2, 12, 12).get());
    menu_->SetImgRadio(Strip(2, 12, 12).get());
    menu_->SetImgBtnUpDown(Strip(6, 16, 10).get());
  }

  // Cuts the frames, as the end of loading does.
  void Load() { menu_->Loaded(); }

  TVellMenuItem* Item(const char16_t* caption, TVellMenuItem* parent = nullptr,
                      classlib::TShortCut shortcut = 0) {
    auto* item = new TVellMenuItem;
    item->Caption = caption;
    item->Name = caption;
    item->SetShortCut(shortcut);
    if (parent) parent->AddItem(item);
    return item;
  }
  // "Open" (Ctrl+O), a separator, "Recent" with "a.txt", "More" (with "x", "y") and "b.txt",
  // and "Exit"; returns the first-level items in order.
  std::vector<TVellMenuItem*> ThreeLevels() {
    TVellMenuItem* open = Item(u"Open", nullptr, classlib::scCtrl | 'O');
    TVellMenuItem* line = Item(u"-");
    TVellMenuItem* recent = Item(u"Recent");
    Item(u"a.txt", recent);
    TVellMenuItem* more = Item(u"More", recent);
    Item(u"x", more);
    Item(u"y", more);
    Item(u"b.txt", recent);
    TVellMenuItem* exit = Item(u"Exit");
    for (TVellMenuItem* item : {open, line, recent, exit}) menu_->AddItem(item);
    return {open, line, recent, exit};
  }
  // `count` items "Item 1".., the first with sub-items when asked.
  void ManyItems(int count, bool first_has_items = false) {
    for (int i = 0; i < count; ++i) {
      std::u16string caption = u"Item " + base::FromUtf8(std::to_string(i + 1));
      TVellMenuItem* item = Item(caption.c_str());
      if (i == 0 && first_has_items) Item(u"sub", item);
      menu_->AddItem(item);
    }
  }
  static void SetWorkArea(gdi::Rect work) {
    gdi::DisplayInfo info;
    info.work_area = work;
    gdi::SetDisplayInfo(info);
  }

  win::HWND LevelWindow(int level) const {
    TVellMenuForm* form = menu_->Level(level).Form;
    return form ? form->Handle() : nullptr;
  }
  win::RECT LevelRect(int level) const {
    win::RECT r{};
    win::GetWindowRect(LevelWindow(level), &r);
    return r;
  }
  // The screen point at the middle of an item of a shown level.
  gdi::Point On(int level, const TVellMenuItem* item) const {
    win::RECT r = LevelRect(level);
    return {r.left + (item->Bounds.left + item->Bounds.right) / 2,
            r.top + (item->Bounds.top + item->Bounds.bottom) / 2};
  }
  gdi::Point OnRect(int level, const Rect& rect) const {
    win::RECT r = LevelRect(level);
    return {r.left + (rect.left + rect.right) / 2, r.top + (rect.top + rect.bottom) / 2};
  }
  void MoveTo(gdi::Point p) { hb_->MoveMouse(p.x, p.y); }
  void Settle() { base::Dispatcher::Main().ProcessMessages(); }
  // Shown top-level windows other than the owner form.
  int MenuWindowsShown() const {
    int n = 0;
    for (win::HWND h : win::EnumWindows())
      if (h != owner_->Handle() && win::IsWindowVisible(h)) ++n;
    return n;
  }
  int MenuWindowsAlive() const {
    int n = 0;
    for (win::HWND h : win::EnumWindows())
      if (h != owner_->Handle()) ++n;
    return n;
  }

  classlib::TForm* owner_ = nullptr;
  TVellPopupMenu* menu_ = nullptr;
  classlib::TFont bold_;
};

}  // namespace vt::skin::test
