// The classic skinned form built from a form resource, its properties changed after loading,
// the programmatic resize, the minimise and restore cycle with its fade, and the caption
// buttons' frames under the mouse.
#include "classlib/form_loader.h"
#include "platform/win/window.h"
#include "ui/skin/skin_classes.h"
#include "vell_form_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;
using namespace win;
using B = TVellForm::Button;
using F = TVellFormBtn;

// The handler name must match the one LoadResource publishes, and VellForm1 is the name it looks
// up afterwards. The maximise and restore images are given although FormBtns leaves that button
// out, so the first test can tell an image from a request for a button.
constexpr char kResource[] = R"(object Host: TForm
  BorderStyle = bsNone
  Left = 100
  Top = 100
  ClientWidth = 300
  ClientHeight = 200
  object VellForm1: TVellForm
    Caption = 'News'
    CaptionHeight = 26
    ShadowWidth = 9
    FormBtns = [VbiMinimize]
    BtnCloseHint = 'Shut'
    TitleLeftFix = 3
    CaptionFont.Size = 11
    FormSplit.Left = 8
    FormSplit.Top = 40
    FormSplit.Right = 32
    FormSplit.Bottom = 56
    ImgForm = 'classic/form.png'
    ImgBtnClose = 'classic/btn_close.png'
    ImgBtnMin = 'classic/btn_min.png'
    ImgBtnMax = 'classic/btn_max.png'
    ImgBtnRestore = 'classic/btn_restore.png'
    ImgBtnSingleMin = 'classic/btn_min.png'
    OnMouseEnter = VellForm1MouseEnter
  end
end
)";

class VellFormResource : public VellFormTest {
 protected:
  // Registers the classes and publishes the handler before reading the text that names them both.
  // Unlike LoadAndShow, it does not call Loaded() on the skinned form itself, so the reading has
  // to bring the form to its loaded state.
  void LoadResource() {
    RegisterSkinClasses();
    host_ = new TForm(app_);
    host_->PublishMethod<TNotifyEvent>("VellForm1MouseEnter", [this](TObject*) { ++entered_; });
    ReadComponentText(*host_, kResource, "forms/test.form");
    form_ = dynamic_cast<TVellForm*>(host_->FindComponent(u"VellForm1"));
    ASSERT_NE(form_, nullptr);
    host_->Show();
  }
  int entered_ = 0;
};

TEST_F(VellFormResource, AFormResourceBuildsTheFormWithItsProperties) {
  LoadResource();
  EXPECT_EQ(form_->Caption(), u"News");
  // Only the skinned form has a caption in the resource, so the host's text must have come from
  // it.
  EXPECT_EQ(host_->Caption(), u"News");
  EXPECT_EQ(form_->CaptionRect(), (Rect{0, 0, 300, 26}));
  EXPECT_EQ(form_->ShadowWidth, 9);
  EXPECT_EQ(form_->CaptionFont()->Size(), 11);
  ASSERT_NE(form_->CaptionButton(B::kMin), nullptr);
  // ImgBtnMax is set, but without VbiMaximize in the set it makes no button.
  EXPECT_EQ(form_->CaptionButton(B::kMax), nullptr);
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Hint(), u"Shut");
  // TitleLeftFix is added to a left inset of 4, so the title starts at 7.
  EXPECT_EQ(form_->TitleRect().left, 3 + 4);
  // The host was taken over at load: no frame, and the fade is waiting.
  EXPECT_FALSE(GetWindowLongPtr(host_->Handle(), GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongPtr(host_->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  ASSERT_TRUE(form_->OnMouseEnter);
  form_->OnMouseEnter(form_);
  EXPECT_EQ(entered_, 1);
}

TEST_F(VellFormResource, PropertiesSetAfterLoadingShowAtOnce) {
  LoadResource();
  // Timer 1 belongs to the fade. Performing its message plays the fade to its end before
  // returning, and the border is shown after that, which the checks at the bottom of this test
  // need.
  host_->Perform(WM_TIMER, 1, 0);
  // Measured while the minimise button is there, but compared once the close button stands alone.
  // The resource gives no separate image for a lone close button.
  const int close_left = form_->ButtonRect(B::kClose).left;
  form_->SetFormBtns({F::VbiMinimize, F::VbiMaximize});
  EXPECT_NE(form_->CaptionButton(B::kMax), nullptr);
  // The same as right <= left: the two places may touch, since the right edge is exclusive, but
  // not overlap.
  EXPECT_LT(form_->ButtonRect(B::kMin).right, form_->ButtonRect(B::kMax).left + 1);
  form_->SetFormBtns({});
  EXPECT_EQ(form_->CaptionButton(B::kMin), nullptr);
  EXPECT_EQ(form_->CaptionButton(B::kMax), nullptr);
  ASSERT_NE(form_->CaptionButton(B::kClose), nullptr);
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Hint(), u"Shut");
  // A negative fix moves the buttons left. The stored place and the real control are both checked,
  // because the one could move without the other.
  form_->SetBtnRightFix(-6);
  EXPECT_EQ(form_->ButtonRect(B::kClose).left, close_left - 6);
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Left(), close_left - 6);
  form_->SetBtnTopFix(2);
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Top(), 2);
  form_->SetBtnCloseHint(u"Close it");
  EXPECT_EQ(form_->CaptionButton(B::kClose)->Hint(), u"Close it");
  form_->SetCaptionHeight(34);
  EXPECT_EQ(form_->CaptionRect(), (Rect{0, 0, 300, 34}));
  // Kept from before both title changes: the shift of the left edge, from 3 to 13, and the bold
  // width are each compared with it.
  const Rect title = form_->TitleRect();
  form_->SetTitleLeftFix(13);
  EXPECT_EQ(form_->TitleRect().left, title.left + 10);
  form_->CaptionFont()->SetStyle({TFontStyle::fsBold});  // wider glyphs
  EXPECT_GT(form_->TitleRect().Width(), title.Width());
  EXPECT_TRUE(form_->BorderShown());
  form_->SetExborder(false);
  EXPECT_FALSE(form_->BorderShown());
}

TEST_F(VellFormTest, SetFormSizeResizesAFixedFormAndItsSkin) {
  NewForm({});
  LoadAndShow();
  host_->Perform(WM_TIMER, 1, 0);
  EXPECT_FALSE(form_->SupportResize);
  // SupportResize limits the user's dragging, not this call. The host, the sliced skin and the
  // caption must all take the new size.
  form_->SetFormSize(402, 266);
  EXPECT_EQ(host_->Width(), 402);
  EXPECT_EQ(host_->Height(), 266);
  EXPECT_EQ(form_->NormalBack().Width(), 402);
  EXPECT_EQ(form_->NormalBack().Height(), 266);
  EXPECT_FALSE(form_->SupportResize);  // the user still may not
  EXPECT_EQ(form_->CaptionRect().right, 402);
}

TEST_F(VellFormTest, MinimisingAndComingBackFadesTheWindowInAgain) {
  NewForm({F::VbiMinimize});
  form_->SetImgBorder(Solid(30, 30, Px{0, 0, 0, 80}).get());
  form_->BoderSplit()->SetLeft(10), form_->BoderSplit()->SetTop(10);
  form_->BoderSplit()->SetRight(20), form_->BoderSplit()->SetBottom(20);
  LoadAndShow();
  // One handle serves the whole test, so the styles below are changes to the same window and not
  // those of a new one.
  const HWND h = host_->Handle();
  host_->Perform(WM_TIMER, 1, 0);
  ASSERT_TRUE(form_->BorderShown());
  // Minimising gives the window a caption for the system's animation and hides the border.
  host_->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION);
  EXPECT_FALSE(form_->BorderShown());
  // Back in focus: the frame goes again and the window fades in from nothing.
  host_->Perform(WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(Native(host_).alpha, 0);
  const uint64_t start = hb_->NowMs();
  host_->Perform(WM_TIMER, 1, 0);
  // 26 steps have 25 gaps of 6 ms between them, so the backend's clock must advance by at least
  // 150 ms.
  EXPECT_GE(hb_->NowMs() - start, 25u * 6);
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(form_->BorderShown());
  // A second focus without a minimise does not fade again.
  host_->Perform(WM_SETFOCUS, 0, 0);
  // The layered style is set while a fade waits, so its absence shows that none was started.
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(VellFormTest, ACaptionButtonShowsItsHotFrameUnderTheMouseAndItsPressedFrameHeld) {
  NewForm({});
  form_->SetImgBtnSingleClose(Strip(3, 15, 12).get());
  LoadAndShow();
  host_->Perform(WM_TIMER, 1, 0);
  TVellCaptionBtn* close = form_->CaptionButton(B::kClose);
  ASSERT_NE(close, nullptr);
  // The mouse calls take screen points. With the host at 100 and the button's left edge at 281,
  // half the width of 15 gives x = 100 + 281 + 7 = 388.
  const TPoint at = close->ClientToScreen({close->Width() / 2, close->Height() / 2});
  // A point on the host but off the button, so that the hot state below can only come from the
  // next move.
  hb_->MoveMouse(at.x - 100, at.y + 100);
  EXPECT_FALSE(close->Hot());
  hb_->MoveMouse(at.x, at.y);
  EXPECT_TRUE(close->Hot());
  EXPECT_FALSE(close->Down());
  int closed = 0;
  form_->OnVellCloseQuery = [&](TObject*, bool& can_close) {
    ++closed;
    // Refusing the close keeps the form, and with it the button pointer, usable for the checks
    // after the click.
    can_close = false;
  };
  hb_->Press();
  EXPECT_TRUE(close->Down());
  hb_->Release();
  EXPECT_FALSE(close->Down());
  EXPECT_EQ(closed, 1);
  hb_->MoveMouse(at.x - 100, at.y + 100);
  EXPECT_FALSE(close->Hot());
}

}  // namespace
}  // namespace vt::skin::test
