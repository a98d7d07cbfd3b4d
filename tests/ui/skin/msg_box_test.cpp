#include "ui/skin/msg_box.h"

#include "platform/win/window.h"
#include "ui/skin/menu_fixture.h"

namespace vt::skin::test {
namespace {

using namespace classlib;
using namespace win;
using MB = TMessageButton;

// Text from the fixed-metric engine: 7 pixels a character, 16 a line, so the dialog units are
// margins 14 x 16 and spacings 18 x 20. Buttons 60 x 24, icons 32 x 32.
class MsgBoxTest : public classlib::testing::ClasslibTest {
 protected:
  void SetUp() override {
    ClasslibTest::SetUp();
    app_->SetMainForm(ShownForm(0, 0, 400, 300));
    box_ = new TVellMsgBox(app_);
    box_->SetImgBtn(Strip(4, 60, 24).get());
    box_->SetImgMsg(Strip(4, 32, 32).get());
    box_->SetBtnCaptionYes(u"Yes"), box_->SetBtnCaptionNo(u"No"), box_->SetBtnCaptionOk(u"OK");
    box_->Loaded();
  }
  void After(unsigned ms, std::function<void()> step) {
    auto id = std::make_shared<UINT_PTR>(0);
    *id = SetTimer(nullptr, 0, ms, [id, step](HWND, UINT, UINT_PTR, DWORD) {
      KillTimer(nullptr, *id);
      step();
    });
  }
  void Key(UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
  }
  TVellMsgBox* box_ = nullptr;
};

TEST_F(MsgBoxTest, TheDialogIsLaidOutInDialogUnits) {
  struct Case {
    const char16_t* msg;
    TMessageButtons buttons;
    int client_w, client_h;
    Rect label, first_button;
  };
  // 224 pixels of text against a 60-pixel row: wrapped to 120, in two lines of at most 119.
  for (const Case& c :
       {Case{u"The file can't be larger than 5M",
             {MB::mbOK},
             197,
             108,
             {64, 16, 183, 48},
             {68, 68, 128, 92}},
        Case{u"Hi", {MB::mbOK}, 92, 108, {64, 24, 78, 40}, {16, 68, 76, 92}},
        Case{u"Hi", {MB::mbYes, MB::mbNo}, 166, 108, {64, 24, 78, 40}, {14, 68, 74, 92}}}) {
    TMessageForm* form = box_->CreateDialog(c.msg, TMessageKind::mtError, c.buttons);
    EXPECT_EQ(form->ClientWidth(), c.client_w) << base::ToUtf8(c.msg);
    EXPECT_EQ(form->ClientHeight(), c.client_h);
    EXPECT_EQ(form->Message->BoundsRect(), c.label);
    EXPECT_EQ(form->Image->BoundsRect(), (Rect{14, 16, 46, 48}));
    EXPECT_EQ(form->EnterButton->BoundsRect(), c.first_button);
    EXPECT_EQ(form->EnterButton->Caption(), c.buttons.Contains(MB::mbYes) ? u"Yes" : u"OK");
    form->Free();
  }
}

// Without its button strip the dialog gets plain buttons that show their captions and answer
// a click.
TEST_F(MsgBoxTest, WithoutAButtonStripTheButtonsArePlainAndAnswer) {
  auto* plain = new TVellMsgBox(app_);
  plain->SetBtnCaptionYes(u"Yes"), plain->SetBtnCaptionNo(u"No");
  plain->Loaded();
  After(10, [&] {
    TMessageForm* form = plain->Dialog();
    ASSERT_NE(form, nullptr);
    TVellPngButton* no = form->EscapeButton;
    EXPECT_EQ(no->Width(), 75);
    EXPECT_EQ(no->Height(), 23);
    EXPECT_EQ(no->Caption(), u"No");
    POINT p{no->Left() + 10, no->Top() + 10};
    ClientToScreen(form->Handle(), &p);
    hb_->Click(p.x, p.y);
  });
  EXPECT_EQ(
      plain->MessageDlg(u"Confirm", u"Sure?", TMessageKind::mtConfirmation, {MB::mbYes, MB::mbNo}),
      7);
}

// A message of hundreds of words wraps within the work area, and a path longer than the
// screen is cut at its edge rather than widening the dialog past it.
TEST_F(MsgBoxTest, ALongMessageKeepsTheDialogWithinTheWorkArea) {
  base::String words, path;
  for (int i = 0; i < 300; ++i) words += u"word ";
  for (int i = 0; i < 300; ++i) path += u"/folder";
  const RECT work = GetWorkArea();
  for (const base::String& msg : {words, path}) {
    TMessageForm* form = box_->CreateDialog(msg, TMessageKind::mtError, {MB::mbOK});
    EXPECT_LE(form->Width(), work.Width());
    EXPECT_GE(form->Left(), work.left);
    EXPECT_LE(form->Left() + form->Width(), work.right);
    form->Free();
  }
}

TEST_F(MsgBoxTest, EnterAndEscapeAnswerWithTheFirstAndLastButton) {
  struct Case {
    TMessageButtons buttons;
    UINT key;
    int want;
  };
  for (Case c :
       {Case{{MB::mbYes, MB::mbNo}, VK_RETURN, 6}, Case{{MB::mbYes, MB::mbNo}, VK_ESCAPE, 7},
        Case{{MB::mbOK}, VK_RETURN, 1}, Case{{MB::mbOK}, VK_ESCAPE, 1},
        Case{{MB::mbAbort, MB::mbRetry, MB::mbIgnore}, VK_ESCAPE, 5},
        Case{{MB::mbAll, MB::mbClose}, VK_RETURN, 8}}) {
    After(10, [&] { Key(c.key); });
    EXPECT_EQ(box_->MessageDlg(u"Confirm", u"Sure?", TMessageKind::mtConfirmation, c.buttons),
              c.want);
    EXPECT_EQ(box_->Dialog(), nullptr);
  }
}

TEST_F(MsgBoxTest, AClickAnswersAndHelpDoesNotClose) {
  After(10, [&] {
    TMessageForm* form = box_->Dialog();
    ASSERT_NE(form, nullptr);
    TVellPngButton* help = form->EscapeButton;  // Ok, then Help
    EXPECT_EQ(help->Caption(), u"");
    const TPoint at = help->ClientToScreen({5, 5});
    hb_->Click(at.x, at.y);
  });
  After(700, [&] {
    ASSERT_NE(box_->Dialog(), nullptr);  // still there
    const TPoint at = box_->Dialog()->EnterButton->ClientToScreen({5, 5});
    hb_->Click(at.x, at.y);
  });
  EXPECT_EQ(
      box_->MessageDlg(u"Help", u"Need help?", TMessageKind::mtInformation, {MB::mbOK, MB::mbHelp}),
      1);
}

TEST_F(MsgBoxTest, AskingAgainWhileADialogShowsAnswersTwoAtOnce) {
  int again = -1;
  After(10, [&] {
    again = box_->MessageDlg(u"Again", u"Again", TMessageKind::mtWarning, {MB::mbOK});
    Key(VK_RETURN);
  });
  EXPECT_EQ(box_->MessageDlg(u"First", u"First", TMessageKind::mtWarning, {MB::mbYes}), 6);
  EXPECT_EQ(again, 2);
}

TEST_F(MsgBoxTest, ClosingTheDialogAnswersCancel) {
  After(10, [&] { hb_->CloseFromWindowManager(box_->Dialog()->Handle()); });
  EXPECT_EQ(box_->MessageDlg(u"x", u"y", TMessageKind::mtError, {MB::mbOK}), 2);
}

TEST_F(MsgBoxTest, NoIconNoStripAndNoFramesCountAsNothing) {
  auto* bare = new TVellMsgBox(app_);
  bare->SetImgBtn(Strip(4, 60, 24).get());
  bare->ButonStateCount = 0;
  bare->Loaded();  // no ImgMsg
  for (TMessageKind kind : {TMessageKind::mtError, TMessageKind::mtCustom}) {
    TMessageForm* form = bare->CreateDialog(u"Hi", kind, {MB::mbOK, MB::mbCancel});
    EXPECT_EQ(form->Image->Width(), 0);
    EXPECT_EQ(form->Message->Left(), 14 + 18);
    EXPECT_EQ(form->EnterButton, nullptr);
    EXPECT_EQ(form->ClientWidth(), 2 * 14 + 14 + 18);
    form->Free();
  }
  box_->ButonStateCount = 4;
  TMessageForm* custom = box_->CreateDialog(u"Hi", TMessageKind::mtCustom, {MB::mbOK});
  EXPECT_FALSE(custom->Image->Visible());
  custom->Free();
  After(10, [&] { Key(VK_ESCAPE); });
  EXPECT_EQ(bare->MessageDlg(u"x", u"y", TMessageKind::mtCustom, {MB::mbOK}), 2);
}

}  // namespace
}  // namespace vt::skin::test

namespace vt::skin::test {
namespace {

using namespace classlib;
using namespace win;

// With a resource, the box frames its dialog: caption height 30 and 3-pixel borders, a logo
// and a close button; the dialog keeps its client size, shows its caption in the painted
// band and answers 2 when its close button is clicked.
TEST_F(MsgBoxTest, TheDialogIsFramedByTheBoxAndClosesByItsCaptionButton) {
  auto* res = new TVellNcResource(app_);
  res->FormCaption()->Height = 30;
  res->FormCaption()->SetColorBkgr(0x00403020);
  res->Button(TVellNcBtnEnum::vnbClose)->SetImgBtn(Strip(3, 15, 12).get());
  res->FormLogo()->SetImgBtn(Strip(3, 16, 16).get());
  res->Loaded();
  box_->SetResource(res);
  After(10, [&] {
    TMessageForm* form = box_->Dialog();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(box_->Control(), form);
    EXPECT_TRUE(box_->Hooked());
    EXPECT_EQ(form->ClientWidth(), 92);
    EXPECT_EQ(form->ClientHeight(), 108);
    EXPECT_EQ(form->Height(), 108 + 30 + 3 + 3);
    EXPECT_EQ(form->Width(), 92 + 3 + 3);
    EXPECT_EQ(GetWindowLong(form->Handle(), GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    ProcessPendingMessages();
    // The caption text sits right of the logo, in the caption colour's band.
    const Rect title = box_->TitleRect();
    EXPECT_EQ(title.left, 2 + box_->ButtonRect(TVellNcBtnEnum::vnbLogo).right);
    EXPECT_GT(title.Width(), 2);
    const gdi::Surface& shown = hb_->Native(form->Handle())->image;
    EXPECT_EQ(shown.Row(5)[form->Width() / 2] & 0xFFFFFF, 0x203040u);
    const Rect close = box_->ButtonRect(TVellNcBtnEnum::vnbClose);
    EXPECT_EQ(box_->HitTest({form->Left() + close.left + 2, form->Top() + close.top + 2}), HTCLOSE);
    // No edge bands: the dialog is not resizable.
    EXPECT_EQ(box_->HitTest({form->Left() + 1, form->Top() + 60}), HTNOWHERE);
    hb_->Click(form->Left() + close.left + 2, form->Top() + close.top + 2);
  });
  EXPECT_EQ(box_->MessageDlg(u"Confirm", u"Hi", TMessageKind::mtError, {TMessageButton::mbOK}), 2);
  EXPECT_EQ(box_->Control(), nullptr);
  EXPECT_EQ(box_->Dialog(), nullptr);
}

}  // namespace
}  // namespace vt::skin::test
