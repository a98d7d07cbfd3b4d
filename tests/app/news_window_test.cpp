// The news window on the headless window system with a fake page and the fake clock: the slide
// in, the minute it stays, the 25 fade steps, the mouse that keeps it, and a page without a
// body; and the main window showing news in it.
#include "app/news_window.h"

#include <gtest/gtest.h>

#include <set>

#include "app/news_rules.h"
#include "main_window_fixture.h"
#include "platform/web/fake_web_view.h"
#include "platform/win/backend.h"

namespace vt::app {
namespace {

class NewsWindow : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    SetLanguageFilePath(dir_.UPath("Languages/English.ini"));
    RegisterNewsWindowClasses();
  }
  // A news window for `url`, placed as the main window places it, and started.
  Tfrmnew* Started(const char16_t* url, std::optional<std::string> fail_scripts = {}) {
    auto view = std::make_unique<web::FakeWebView>();
    view_ = view.get();
    view_->FailScripts = std::move(fail_scripts);
    auto* w = new Tfrmnew(nullptr, std::move(view));
    const TNewsPlacement p = PlaceNewsWindow(win::GetWorkArea(), w->Width(), w->Height(), 0, 0);
    w->SetBounds(p.Left, p.Top, p.Width, p.Height);
    w->Url = url;
    w->StartNews();
    return w;
  }
  int Resting(Tfrmnew* w) { return NewsRestingTop(win::GetWorkArea(), w->Height()); }

  web::FakeWebView* view_ = nullptr;
};

TEST_F(NewsWindow, SlidesInStaysAMinuteAndFadesOutInTwentyFiveSteps) {
  Tfrmnew* w = Started(u"http://news.example/1.htm");
  EXPECT_EQ(view_->Loaded, std::vector<base::String>{u"http://news.example/1.htm"});
  ASSERT_EQ(view_->Scripts.size(), 1u);  // no scroll bars, border or margin
  EXPECT_NE(view_->Scripts[0].find(u"overflow = 'hidden'"), base::String::npos);
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(view_->Visible);
  // The page below the caption, inside the one-pixel border, placed in the window's own pixels.
  ASSERT_TRUE(view_->Placed.has_value());
  EXPECT_EQ(view_->Placed->owner, win::CurrentBackend().NativeWindowId(w->Handle()));
  EXPECT_EQ(view_->Placed->left, 1);
  EXPECT_EQ(view_->Placed->top, 25);
  EXPECT_EQ(view_->Placed->width, w->Width() - 2);
  EXPECT_EQ(view_->Placed->height, w->Height() - 26);
  EXPECT_EQ(w->VellForm1->Caption(), u"Newsletter");
  EXPECT_EQ(w->Top(), win::GetWorkArea().bottom + w->Height());  // below the work area
  // Up by 20 pixels every 50 ms until the bottom rests on the work area's bottom (the skinned
  // form's own fade-in runs first and moves the clock on by itself).
  std::set<int> tops{w->Top()};
  for (int step = 0; step < 400 && w->Timer1->Enabled(); ++step) {
    hb_->AdvanceTime(10);
    EXPECT_LE(w->Top(), *tops.begin());
    tops.insert(w->Top());
  }
  EXPECT_EQ(w->Top(), Resting(w));
  EXPECT_EQ(w->Top() + w->Height(), win::GetWorkArea().bottom);
  // Every step but the last, which stops at the resting place, is 20 pixels.
  for (auto a = std::next(tops.begin()), b = std::next(a); b != tops.end(); ++a, ++b)
    EXPECT_EQ(*b - *a, 20);
  EXPECT_LE(*std::next(tops.begin()) - *tops.begin(), 20);
  EXPECT_EQ(w->Timer2->Interval(), 60000u);
  hb_->AdvanceTime(59990);
  EXPECT_EQ(w->Alpha(), 255);
  hb_->AdvanceTime(10);
  EXPECT_EQ(w->Alpha(), 245);
  EXPECT_EQ(w->Timer2->Interval(), 33u);
  EXPECT_TRUE(GetWindowLongPtr(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
  EXPECT_EQ(hb_->Native(w->Handle())->alpha, 245);
  hb_->AdvanceTime(33 * 23);
  EXPECT_EQ(w->Alpha(), 15);
  EXPECT_TRUE(w->Visible());
  hb_->AdvanceTime(33);  // the 25th step
  EXPECT_EQ(w->Alpha(), 5);
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(view_->Visible);
  EXPECT_FALSE(w->Timer2->Enabled());
  w->Free();
}

TEST_F(NewsWindow, TheMouseOnTheWindowStopsTheFadeForGood) {
  Tfrmnew* w = Started(u"http://news.example/1.htm");
  hb_->AdvanceTime(50 * 40 + 60000 + 33 * 5);
  ASSERT_LT(w->Alpha(), 255);
  ASSERT_TRUE(w->Visible());
  hb_->MoveMouse(w->Left() + w->Width() / 2, w->Top() + 10);  // onto the caption
  EXPECT_EQ(w->Alpha(), 255);
  EXPECT_FALSE(GetWindowLongPtr(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
  EXPECT_FALSE(w->Timer2->Enabled());
  hb_->AdvanceTime(10 * 60000);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Alpha(), 255);
  w->Free();
}

TEST_F(NewsWindow, ItsCloseButtonTakesThePageAwayAndStopsTheSlide) {
  Tfrmnew* w = Started(u"http://news.example/1.htm");
  hb_->AdvanceTime(200);
  ASSERT_TRUE(w->Timer1->Enabled());
  auto* close = w->VellForm1->CaptionButton(skin::TVellForm::kClose);
  ASSERT_NE(close, nullptr);
  close->OnClick(close);
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(view_->Visible);
  EXPECT_FALSE(w->Timer1->Enabled());
  EXPECT_FALSE(w->Timer2->Enabled());
  w->Free();
}

TEST_F(NewsWindow, APageWithoutABodyClosesTheWindowUnshown) {
  Tfrmnew* w = Started(u"http://news.example/empty.htm", "The page has no body.");
  EXPECT_EQ(view_->Scripts.size(), 1u);
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(view_->Visible);
  EXPECT_FALSE(w->Timer1->Enabled());
  hb_->AdvanceTime(70000);
  EXPECT_FALSE(w->Visible());
  w->Free();
}

TEST_F(NewsWindow, TheMainWindowShowsWantedNewsAtThePagesSizeAndRemembersIt) {
  web::FakeWebView* view = nullptr;
  create_web_view_ = [&view] {
    auto v = std::make_unique<web::FakeWebView>();
    view = v.get();
    return v;
  };
  dir_.Write("config.ini", "[Settings]\r\nCheckNewVer=0\r\nGetNews=1\r\nMsgID=4\r\n");
  TFrmRSMain* main = Open();
  main->Show();
  TNewsOffer news;
  news.Url = u"http://news.example/5.htm";
  news.MsgID = 5;
  news.FormWidth = 300;
  news.FormHeight = 200;
  services_.news_done(news);
  auto* w = dynamic_cast<Tfrmnew*>(main->FindComponent(u"frmnew"));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Loaded, std::vector<base::String>{u"http://news.example/5.htm"});
  EXPECT_EQ(w->Width(), 302);
  EXPECT_EQ(w->Height(), 226);
  EXPECT_EQ(w->Left(), win::GetWorkArea().right - 302 - 10);
  EXPECT_TRUE(w->Visible());
  main->Close();
  Close(main);
  EXPECT_NE(dir_.Read("config.ini").find("MsgID=5"), std::string::npos);
}

}  // namespace
}  // namespace vt::app
