#include "ui/direct/message_box.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "classlib/form_loader.h"
#include "direct_fixture.h"
#include "platform/win/window.h"
#include "ui/direct/direct_classes.h"

namespace vt::direct::test {
namespace {

using win::UINT;
using win::UINT_PTR;

// The main window's skin sizes, in plain colours.
class MessageBoxTest : public DirectTest {
 protected:
  void SetUp() override {
    DirectTest::SetUp();
    host_->SetBounds(100, 100, 600, 400);
    Show();
    box_ = new TVellMessageBox(host_);
    box_->SetAlphaWidth(7);
    box_->SetMsgRowCount(4);
    box_->SetCaptionHeight(28);
    box_->SetBtnCloseLeft(0);
    box_->SetImgForm(Solid(292, 162, {30, 30, 30, 255}).get());
    box_->FormSplit()->SetLeft(37), box_->FormSplit()->SetTop(37);
    box_->FormSplit()->SetRight(266), box_->FormSplit()->SetBottom(109);
    box_->SetImgClose(Solid(123, 20, {200, 0, 0, 255}).get());
    box_->SetImgBtn(Solid(392, 24, {0, 0, 200, 255}).get());
    box_->SetImgMsg(Solid(204, 51, {0, 200, 0, 255}).get());
    box_->Loaded();
  }
  void After(unsigned ms, std::function<void()> step) {
    auto id = std::make_shared<UINT_PTR>(0);
    *id = win::SetTimer(nullptr, 0, ms, [id, step](win::HWND, UINT, UINT_PTR, win::DWORD) {
      win::KillTimer(nullptr, *id);
      step();
    });
  }
  void Key(UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
  }
  // A point of the box on the screen.
  void ClickBox(int x, int y) { hb_->Click(box_->Form()->Left() + x, box_->Form()->Top() + y); }
  int AskYesNo() {
    return box_->Execute(u"Question", u"Sure?", TMessageKind::mtConfirmation,
                         {TMessageButton::mbYes, TMessageButton::mbNo});
  }
  TVellMessageBox* box_ = nullptr;
};

TEST_F(MessageBoxTest, TheBoxHasTheSkinsSizeCentredOverItsOwner) {
  After(10, [&] {
    EXPECT_EQ(box_->Form()->Width(), 292);
    EXPECT_EQ(box_->Form()->Height(), 162);
    EXPECT_EQ(box_->Form()->Left(), 100 + (600 - 292) / 2);
    EXPECT_EQ(box_->Form()->Top(), 100 + (400 - 162) / 2);
    EXPECT_EQ(box_->Layout().second, (gdi::Rect{46, 121, 144, 145}));
    Key(win::VK_ESCAPE);
  });
  EXPECT_EQ(AskYesNo(), 1);
}

struct AnswerKeys {
  std::vector<UINT> keys;
  int result;
};

TEST_F(MessageBoxTest, KeysAnswerInTheModalLoop) {
  for (const AnswerKeys& c :
       {AnswerKeys{{win::VK_RETURN}, 6}, AnswerKeys{{win::VK_RIGHT, win::VK_RETURN}, 7},
        AnswerKeys{{win::VK_ESCAPE}, 1}}) {
    After(10, [&] {
      for (UINT k : c.keys) Key(k);
    });
    EXPECT_EQ(AskYesNo(), c.result);
  }
}

TEST_F(MessageBoxTest, ClicksAnswerAndAPressReleasedElsewhereDoesNot) {
  After(10, [&] { ClickBox(150, 130); });  // No
  EXPECT_EQ(AskYesNo(), 7);
  After(10, [&] {
    hb_->MoveMouse(box_->Form()->Left() + 50, box_->Form()->Top() + 130);
    hb_->Press();
    hb_->MoveMouse(box_->Form()->Left() + 200, box_->Form()->Top() + 60);
    hb_->Release();
  });
  After(600, [&] {
    EXPECT_TRUE(box_->Form()->Visible());
    EXPECT_FALSE(box_->State().State(TMessageBoxState::kSecond).down);
    ClickBox(250, 10);  // the close button
  });
  EXPECT_EQ(AskYesNo(), 1);
}

TEST_F(MessageBoxTest, ASystemCloseAfterAnEarlierYesIsNo) {
  After(10, [&] { Key(win::VK_RETURN); });
  ASSERT_EQ(AskYesNo(), 6);
  After(10, [&] { hb_->CloseFromWindowManager(box_->Form()->Handle()); });
  EXPECT_EQ(AskYesNo(), 7);
}

TEST_F(MessageBoxTest, AWideTextKeepsTheConfiguredRowCount) {
  After(10, [&] { Key(win::VK_RETURN); });
  EXPECT_EQ(box_->Execute(u"Note", base::String(200, u'w'), TMessageKind::mtInformation,
                          {TMessageButton::mbOK}),
            1);
  EXPECT_GT(box_->Layout().width, 292);
  EXPECT_EQ(box_->Layout().rows, 3);
  EXPECT_EQ(box_->MsgRowCount(), 4);
}

// A pixel of the last picture the box showed, as premultiplied B, G, R, A.
std::array<int, 4> Shown(const TVellMessageBox* box, int x, int y) {
  const uint8_t* p = box->WorkBitmap()->Scanline(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(MessageBoxTest, APictureLiesUnderTheSkinAndTheShadowMendsTheCorners) {
  box_->SetImgForm(Solid(292, 162, {30, 30, 30, 128}).get());
  classlib::TPicture pic;
  pic.SetGraphic(Solid(10, 10, {255, 0, 0, 255}));
  box_->SetPic(&pic);
  box_->SetImgShadow(Solid(20, 20, {0, 255, 0, 255}).get());
  After(10, [&] { Key(win::VK_ESCAPE); });
  AskYesNo();
  // The small picture is stretched under the translucent skin: skin over red.
  const auto middle = Shown(box_, 150, 100);
  EXPECT_NEAR(middle[2], 15 + 127, 2);
  EXPECT_NEAR(middle[1], 15, 1);
  EXPECT_EQ(middle[3], 255);
  // Outside the inner rectangle only the skin is left.
  EXPECT_EQ(Shown(box_, 3, 100)[3], 128);
  // Bottom-left and bottom-right blocks at inset 7: three pixels from the shadow, the innermost
  // one not.
  const std::array<int, 4> green{0, 255, 0, 255};
  for (const gdi::Point p : {gdi::Point{7, 154}, gdi::Point{7, 153}, gdi::Point{8, 154},
                             gdi::Point{284, 154}, gdi::Point{284, 153}, gdi::Point{283, 154}})
    EXPECT_EQ(Shown(box_, p.x, p.y), green) << p.x << "," << p.y;
  EXPECT_NE(Shown(box_, 8, 153), green);
  EXPECT_NE(Shown(box_, 283, 153), green);
}

TEST_F(MessageBoxTest, AShadowSmallerThanTheCornersIsReadOnlyWhereItHasPixels) {
  classlib::TPicture pic;
  pic.SetGraphic(Solid(10, 10, {255, 0, 0, 255}));
  box_->SetPic(&pic);
  box_->SetImgShadow(Solid(8, 8, {0, 255, 0, 255}).get());
  After(10, [&] { Key(win::VK_ESCAPE); });
  EXPECT_EQ(AskYesNo(), 1);
  EXPECT_EQ(Shown(box_, 7, 154), (std::array<int, 4>{0, 255, 0, 255}));  // from (7, 0)
  EXPECT_NE(Shown(box_, 8, 154), (std::array<int, 4>{0, 255, 0, 255}));  // column 8 is outside
}

// A box whose skin could not be loaded is still seen and answered: a plain opaque box with
// the title, the text and the buttons.
TEST_F(MessageBoxTest, WithoutItsSkinTheBoxIsDrawnPlainAndCanBeAnswered) {
  auto* plain = new TVellMessageBox(host_);
  plain->Loaded();
  box_ = plain;
  After(10, [&] {
    ASSERT_TRUE(box_->Form()->Visible());
    const TMessageBoxLayout& l = box_->Layout();
    EXPECT_GT(l.width, 2 * 98);  // room for both buttons
    EXPECT_EQ(box_->Form()->Width(), l.width);
    // Opaque inside the margin, the caption band darker than the body, the buttons framed.
    EXPECT_EQ(Shown(box_, l.width / 2, l.height / 2)[3], 255);
    EXPECT_LT(Shown(box_, l.width / 2, 12)[0], Shown(box_, l.width / 2, l.height / 2 + 10)[0]);
    EXPECT_NE(Shown(box_, l.second.left, l.second.top + 5),
              Shown(box_, l.second.left - 3, l.second.top + 5));
    // The title's and the text's pixels differ from the plain grounds.
    int title = 0, text = 0;
    for (int x = 12; x < l.width / 2; ++x) {
      title += Shown(box_, x, 8 + 15)[0] < 200;
      text += Shown(box_, x, 8 + 30 + 12)[0] < 200;
    }
    EXPECT_GT(title, 0);
    EXPECT_GT(text, 0);
    ClickBox(l.first.left + 5, l.first.top + 5);  // No
  });
  EXPECT_EQ(AskYesNo(), 7);
}

// A message of hundreds of words keeps the box, its title and close button on the screen.
TEST_F(MessageBoxTest, ALongMessageKeepsTheBoxOnTheWorkArea) {
  base::String text;
  for (int i = 0; i < 300; ++i) text += u"word" + base::IntToStr(i % 10) + u" ";
  After(10, [&] {
    const win::RECT work = win::GetWorkArea();
    const win::RECT shown = [&] {
      win::RECT r{};
      win::GetWindowRect(box_->Form()->Handle(), &r);
      return r;
    }();
    EXPECT_GE(shown.left, work.left);
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.right, work.right);
    EXPECT_LE(shown.bottom, work.bottom);
    EXPECT_GT(box_->Layout().rows, 3);
    Key(win::VK_RETURN);
  });
  EXPECT_EQ(box_->Execute(u"Note", text, TMessageKind::mtInformation, {TMessageButton::mbOK}), 1);
}

TEST_F(MessageBoxTest, AFormResourceGivesThePicture) {
  RegisterDirectClasses();
  classlib::ReadComponentText(*host_, R"(object FrmMsg: TForm
  object wmsg1: TVellMessageBox
    Pic = 'controls/panel.png'
  end
end
)",
                              "msg.form");
  auto* box = host_->Find<TVellMessageBox>(u"wmsg1");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Pic()->Width(), 40);
}

}  // namespace
}  // namespace vt::direct::test
