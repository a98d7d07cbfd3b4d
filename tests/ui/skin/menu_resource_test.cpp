/*
 * Reads a menu and its skin from a form resource, checks the loaded properties, then shows the
 * menu with one checked item to test its width, painted mark and close event.
 */
#include <gtest/gtest.h>

#include "classlib/form_loader.h"
#include "menu_fixture.h"
#include "menu_skin_form.h"
#include "ui/skin/skin_classes.h"

namespace vt::skin::test {
namespace {

TEST_F(MenuTest, LoadsFromAFormResourceWithTheProgramsSkin) {
  RegisterSkinClasses();
  auto* form = new classlib::TForm(app_);
  int closes = 0;
  // Published before the resource is read, so that its line OnMenuClose = MenuClose has a handler
  // to name; the count at the end shows that the two were joined.
  form->PublishMethod<classlib::TNotifyEvent>("MenuClose", [&](classlib::TObject*) { ++closes; });
  classlib::ReadComponentText(*form, kMenuSkinForm, "menu.form");
  auto* menu = form->Find<TVellPopupMenu>(u"pmMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Alpha(), 250);
  EXPECT_EQ(menu->ItemStateCount(), 3);
  EXPECT_EQ(menu->ImgSplit()->Right(), 24);
  EXPECT_EQ(menu->ItemSplit()->Right(), 14);
  EXPECT_EQ(menu->FontOver()->Color(), 0xA83F0Bu);
  EXPECT_EQ(menu->ImgBack()->Width(), 40);
  // One 20-pixel frame for each of the 3 item states; the split from 6 to 14 lies within a single
  // frame.
  EXPECT_EQ(menu->ImgItem()->Width(), 3 * 20);
  EXPECT_EQ(menu->ImgBtnUpDown()->Width() % 6, 0);

  auto* item = new TVellMenuItem;
  item->Caption = u"Open";
  item->SetChecked(true);
  menu->AddItem(item);
  menu->Popup(300, 200);
  ASSERT_TRUE(menu->Shown());
  EXPECT_EQ(menu->Level(1).Width, 160);  // MinWidth
  // The mark was cut at loading: the check's accent shows left of the caption.
  const TBitmap& bitmap = menu->LevelBitmap(1);
  bool accent = false;
  for (int y = item->Bounds.top; y < item->Bounds.bottom; ++y)
    for (int x = item->Bounds.left; x < item->Bounds.left + 18; ++x)
      accent |= At(bitmap, x, y) == Px{0x2F, 0x6F, 0xEB, 255};
  EXPECT_TRUE(accent);
  menu->CloseMenu();
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace vt::skin::test
