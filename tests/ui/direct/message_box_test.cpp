#include "ui/direct/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "direct_fixture.h"
#include "platform/win/window.h"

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

struct KeyCase {
  std::vector<UINT> keys;
  int result;
};

TEST_F(MessageBoxTest, KeysAnswerInTheModalLoop) {
  for (const KeyCase& c :
       {KeyCase{{win::VK_RETURN}, 6}, KeyCase{{win::VK_RIGHT, win::VK_RETURN}, 7},
        KeyCase{{win::VK_ESCAPE}, 1}}) {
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

}  // namespace
}  // namespace vt::direct::test
