// The support centre's window on the headless window system with a fake page: its frame (a
// caption bar with the logo, the caption and the close button, one-pixel borders), its client
// area of 680 by 420 centred on the main window, and the close button hiding it with its page.
#include "app/support_form.h"

#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "platform/web/fake_web_view.h"

namespace vt::app {
namespace {

using E = skin::TVellNcBtnEnum;

class SupportForm : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    SetLanguageFilePath(dir_.UPath("Languages/English.ini"));
    RegisterSupportFormClasses();
  }
  win::RECT WindowRect(classlib::TCustomForm* f) {
    win::RECT r{};
    win::GetWindowRect(f->Handle(), &r);
    return r;
  }
  // The centre of a caption button on the screen.
  win::POINT OnScreen(TFrmVellSupportForm* w, E id) {
    const gdi::Rect b = w->NcPaintor->ButtonRect(id);
    const win::RECT r = WindowRect(w);
    return {r.left + (b.left + b.right) / 2, r.top + (b.top + b.bottom) / 2};
  }

  web::FakeWebView view_;
};

TEST_F(SupportForm, ShowsItsPageInAClientAreaCentredOnTheMainWindow) {
  TFrmRSMain* main = Open();
  main->Show();
  auto* w = new TFrmVellSupportForm(app_.get(), view_);
  EXPECT_EQ(w->Caption(), u"Support Center");
  w->Show();
  w->PlaceView();
  win::RECT client{};
  win::GetClientRect(w->Handle(), &client);
  EXPECT_EQ(client.right - client.left, 680);
  EXPECT_EQ(client.bottom - client.top, 420);
  // A 30-pixel caption bar and one pixel of border on each side.
  const win::RECT r = WindowRect(w);
  EXPECT_EQ(r.right - r.left, 682);
  EXPECT_EQ(r.bottom - r.top, 452);
  const win::RECT m = WindowRect(main);
  EXPECT_LE(std::abs((r.left + r.right) - (m.left + m.right)), 1);
  EXPECT_LE(std::abs((r.top + r.bottom) - (m.top + m.bottom)), 1);
  // The page covers exactly the client area, below the caption bar and inside the border.
  ASSERT_TRUE(view_.Placed.has_value());
  EXPECT_EQ(view_.Placed->left, 1);
  EXPECT_EQ(view_.Placed->top, 31);
  EXPECT_EQ(view_.Placed->width, 680);
  EXPECT_EQ(view_.Placed->height, 420);
  EXPECT_TRUE(view_.Visible);
  // The frame: logo and close button only, not resizable.
  EXPECT_TRUE(w->NcPaintor->Hooked());
  EXPECT_FALSE(w->NcPaintor->Resizeable());
  EXPECT_EQ(w->NcPaintor->ShowBtns(), (skin::TVellShowNcBtns{E::vnbLogo, E::vnbClose}));
  EXPECT_EQ(w->NcPaintor->CaptionHeight(), 30);
  const gdi::Rect close = w->NcPaintor->ButtonRect(E::vnbClose);
  EXPECT_GT(close.Width(), 0);
  EXPECT_GT(close.right, 682 - 10);
  EXPECT_LE(close.bottom, 31);
  EXPECT_EQ(w->NcPaintor->ButtonRect(E::vnbMaximize).Width(), 0);
  EXPECT_EQ(w->NcPaintor->ButtonRect(E::vnbMinimize).Width(), 0);
  EXPECT_GT(w->NcPaintor->TitleRect().Width(), 0);  // the caption text is drawn
  // No edge or corner sizes the window.
  for (win::POINT p : {win::POINT{r.right - 1, r.bottom - 1}, win::POINT{r.left, r.top + 200},
                       win::POINT{r.left + 300, r.bottom - 1}}) {
    const auto code = w->NcPaintor->HitTest(p);
    EXPECT_TRUE(code != win::HTBOTTOMRIGHT && code != win::HTLEFT && code != win::HTBOTTOM)
        << p.x << "," << p.y;
  }
  w->Free();
}

TEST_F(SupportForm, TheCloseButtonHidesTheWindowAndItsPageUntilTheNextShow) {
  TFrmRSMain* main = Open();
  main->Show();
  auto* w = new TFrmVellSupportForm(app_.get(), view_);
  w->Show();
  w->PlaceView();
  const win::POINT at = OnScreen(w, E::vnbClose);
  EXPECT_EQ(w->NcPaintor->HitTest(at), win::HTCLOSE);
  hb_->Click(at.x, at.y);
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(view_.Visible);
  // Moved meanwhile, the main window has the centre shown over its new centre.
  main->SetBounds(main->Left() + 40, main->Top() + 30, main->Width(), main->Height());
  w->Show();
  w->PlaceView();
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(view_.Visible);
  const win::RECT r = WindowRect(w), m = WindowRect(main);
  EXPECT_LE(std::abs((r.left + r.right) - (m.left + m.right)), 1);
  EXPECT_LE(std::abs((r.top + r.bottom) - (m.top + m.bottom)), 1);
  w->Free();
}

// The refusal of a file above 5 MiB: the centre's own skinned box, framed like the window,
// with the error icon and one OK button.
TEST_F(SupportForm, ItsRefusalShowsInItsOwnSkinnedBox) {
  TFrmRSMain* main = Open();
  main->Show();
  auto* w = new TFrmVellSupportForm(app_.get(), view_);
  w->Show();
  bool seen = false;
  auto id = std::make_shared<win::UINT_PTR>(0);
  *id = win::SetTimer(nullptr, 0, 10, [&, id](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    win::KillTimer(nullptr, *id);
    skin::TMessageForm* box = w->MsgBox->Dialog();
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->Caption(), u"Confirm");
    EXPECT_EQ(box->EnterButton, box->EscapeButton);  // one button
    EXPECT_EQ(box->EnterButton->Caption(), u"OK");
    EXPECT_GT(box->Image->Width(), 0);  // the error icon
    EXPECT_TRUE(w->MsgBox->Hooked());   // framed by the centre's skin
    hb_->KeyDown(win::VK_RETURN);
    hb_->KeyUp(win::VK_RETURN);
  });
  EXPECT_EQ(w->MessageDlg(u"Confirm", u"The file can't be larger than 5M", 1, 1 << 2), 1);
  EXPECT_TRUE(seen);
  w->Free();
}

}  // namespace
}  // namespace vt::app
