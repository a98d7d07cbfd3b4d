/*
 * Builds a form from component text and checks what reaches the live objects: references between
 * components, sets, nested properties, images and finally the window itself. The skin classes are
 * registered first, since the text names them. The painter and the message box share one resource,
 * and the painter acts on the form's window, which is never shown here.
 */
#include <gtest/gtest.h>

#include "classlib/form_loader.h"
#include "menu_fixture.h"
#include "platform/win/window.h"
#include "ui/skin/msg_box.h"
#include "ui/skin/skin_classes.h"

namespace vt::skin::test {
namespace {

using E = TVellNcBtnEnum;

// The support centre's frame: a painter and a message box on one resource.
constexpr char kFramedForm[] = R"(object FrmSupport: TForm
  Left = 100
  Top = 100
  Width = 300
  Height = 200
  object NcRes: TVellNcResource
    BtnRightFix = 6
    FormCaption.Height = 30
    FormCaption.ColorBkgr = $00403020
    FormCaption.ImgBkgr = 'classic/nc_caption.png'
    FormCaption.ImgSplit.Left = 4
    FormCaption.Text = 'Support'
    FormBorder.Left = 1
    FormBorder.Top = 1
    FormBorder.Right = 1
    FormBorder.Bottom = 1
    FormBorder.ShowNotDWM = False
    FormLogo.ImgBtn = 'classic/nc_logo.png'
    FormLogo.Left = 6
    BtnClose.ImgBtn = 'classic/btn_close.png'
    BtnClose.Hint = 'Close'
  end
  object NcPaintor: TVellNcPaintor
    Resource = NcRes
    ShowBtns = [vnbLogo, vnbClose]
    Resizeable = False
    FixSize.MinWidth = 200
  end
  object MsgBox: TVellMsgBox
    Resource = NcRes
    ButonStateCount = 4
    BtnCaptionOk = 'OK'
  end
end
)";

TEST_F(MenuTest, ThePainterLoadsFromAFormResource) {
  RegisterSkinClasses();
  auto* form = new classlib::TForm(app_);
  classlib::ReadComponentText(*form, kFramedForm, "support.form");
  auto* res = form->Find<TVellNcResource>(u"NcRes");
  auto* painter = form->Find<TVellNcPaintor>(u"NcPaintor");
  auto* box = form->Find<TVellMsgBox>(u"MsgBox");
  ASSERT_TRUE(res && painter && box);
  EXPECT_EQ(painter->Resource(), res);
  EXPECT_EQ(box->Resource(), res);
  // The text sets no Control. The painter ends up on the form it is nested in and hooks it without
  // the form being shown.
  EXPECT_EQ(painter->Control(), form);
  EXPECT_TRUE(painter->Hooked());
  EXPECT_FALSE(painter->Resizeable());
  EXPECT_EQ(painter->ShowBtns(), (TVellShowNcBtns{E::vnbLogo, E::vnbClose}));
  EXPECT_EQ(painter->FixSize()->MinWidth, 200);
  EXPECT_EQ(res->BtnRightFix, 6);
  EXPECT_EQ(res->FormCaption()->Height, 30);
  EXPECT_EQ(res->FormCaption()->Text, u"Support");
  EXPECT_EQ(res->FormBorder()->Left, 1);
  EXPECT_EQ(res->Button(E::vnbClose)->Hint, u"Close");
  EXPECT_EQ(res->FormLogo()->Size(), (gdi::Size{18, 18}));  // frames cut at load
  EXPECT_EQ(box->ButtonCaptions[2], u"OK");
  // The text gives the box no ShowBtns, so this pair is not read from the form resource.
  EXPECT_EQ(box->ShowBtns(), (TVellShowNcBtns{E::vnbLogo, E::vnbClose}));
  // The frame: 1-pixel borders under a 30-pixel caption.
  win::NCCALCSIZE_PARAMS p;
  // The rectangle goes in as the window and comes back as the client: left 0 + 1, top 0 + 1 + 30 =
  // 31, right 300 - 1, bottom 200 - 1.
  p.rgrc[0] = win::RECT{0, 0, 300, 200};
  win::SendMessage(form->Handle(), win::WM_NCCALCSIZE, 1, reinterpret_cast<win::LPARAM>(&p));
  EXPECT_EQ(p.rgrc[0], (win::RECT{1, 31, 299, 199}));
}

}  // namespace
}  // namespace vt::skin::test
