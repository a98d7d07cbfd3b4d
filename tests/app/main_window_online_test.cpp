// The main window's update check and news download against recorded services: which starts
// when, what the user is told, and which news is taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "app/news_rules.h"
#include "main_window_fixture.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"

namespace vt::app {
namespace {

TUpdateOffer Offer(int build, const char16_t* url, bool failed = false) {
  TUpdateOffer offer;
  offer.Build = build;
  offer.DownloadUrl = url;
  offer.Failed = failed;
  return offer;
}

TNewsOffer News(const char16_t* url, int msg_id, const char16_t* lang_code = u"") {
  TNewsOffer news;
  news.Url = url;
  news.MsgID = msg_id;
  news.LangCode = lang_code;
  return news;
}

class MainWindowOnline : public MainWindowTest {
 public:
  // The window opened with CheckNewVer and GetNews as given, and shown.
  TFrmRSMain* Shown(bool check_new_ver, bool get_news, int msg_id = 0) {
    dir_.Write("config.ini", "[Settings]\r\nCheckNewVer=" + std::to_string(check_new_ver) +
                                 "\r\nGetNews=" + std::to_string(get_news) +
                                 "\r\nMsgID=" + std::to_string(msg_id) + "\r\n");
    TFrmRSMain* w = Open();
    w->Show();
    return w;
  }
  // Runs `reply` and returns the text of the message box it opened ("" when none), answering
  // the box with `answer`: Yes (6) by the box's own key, which chooses its focused Yes.
  base::String Told(TFrmRSMain* w, const std::function<void()>& reply, int answer = 1) {
    base::String shown;
    const win::UINT_PTR timer =
        win::SetTimer(nullptr, 0, 10, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
          if (w->wmsg1->Form() && w->wmsg1->Form()->Visible()) {
            shown = w->wmsg1->Text();
            if (answer == 6)
              win::PostMessage(w->wmsg1->Form()->Handle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
            else
              w->wmsg1->Form()->SetModalResult(answer);
          }
        });
    reply();
    app_->ProcessMessages();
    win::KillTimer(nullptr, timer);  // a reply that showed nothing leaves it armed
    return shown;
  }
  void ClickCheckUpdate(TFrmRSMain* w) { w->btncheckupdate->Onclick(w->btncheckupdate); }
  size_t Count(const std::string& prefix) const { return services_.Calls(prefix).size(); }
};

TEST_F(MainWindowOnline, WithoutTheUpdateCheckTheFirstShowStartsOnlyTheNews) {
  TFrmRSMain* w = Shown(false, true);
  EXPECT_EQ(Count("CheckUpdate"), 0u);
  EXPECT_EQ(
      services_.Calls("FetchNews"),
      std::vector<std::string>{"FetchNews http://update.velltarvik.invalid/news/vtkinfo.htm"});
  Close(w);
}

TEST_F(MainWindowOnline, TheNewsWaitsForTheAutomaticCheckAndIsFetchedOnce) {
  TFrmRSMain* w = Shown(true, true);
  EXPECT_EQ(Count("CheckUpdate"), 1u);
  EXPECT_EQ(Count("FetchNews"), 0u);
  // A second request while the check runs is ignored, also a manual one.
  ClickCheckUpdate(w);
  EXPECT_EQ(Count("CheckUpdate"), 1u);
  EXPECT_EQ(Told(w, [&] { services_.update_done(Offer(0, u"http://x/download.html")); }), u"");
  EXPECT_EQ(Count("FetchNews"), 1u);
  // A manual check afterwards runs, and brings no second news download.
  ClickCheckUpdate(w);
  EXPECT_EQ(Count("CheckUpdate"), 2u);
  EXPECT_EQ(Told(w, [&] { services_.update_done(Offer(0, u"http://x/download.html")); }),
            u"No effective update found.");
  EXPECT_EQ(Count("FetchNews"), 1u);
  Close(w);
}

TEST_F(MainWindowOnline, AManualCheckTellsANetworkFailureFromNoUpdate) {
  TFrmRSMain* w = Shown(false, false);
  struct Case {
    TUpdateOffer offer;
    const char16_t* told;
  } cases[] = {
      {Offer(0, u"http://x/download.html"), u"No effective update found."},
      {Offer(0, u"", true), u"The update check failed. Please check the network connection."},
  };
  for (const Case& c : cases) {
    ClickCheckUpdate(w);
    EXPECT_EQ(Told(w, [&] { services_.update_done(c.offer); }), c.told);
  }
  EXPECT_EQ(Count("FetchNews"), 0u);
  Close(w);
}

TEST_F(MainWindowOnline, AnAutomaticCheckIsSilentUnlessItOffersANewerBuild) {
  TFrmRSMain* w = Shown(true, false);
  EXPECT_EQ(Told(w, [&] { services_.update_done(Offer(0, u"", true)); }), u"");
  ClickCheckUpdate(w);
  // Declined: nothing is opened, and the next check may run.
  EXPECT_EQ(Told(
                w, [&] { services_.update_done(Offer(1 << 30, u"http://x/d.html")); }, 7),
            u"A new version is available! Do you want upgrade it now?");
  ClickCheckUpdate(w);
  EXPECT_EQ(Count("CheckUpdate"), 3u);
  Close(w);
}

// "Yes" to a newer build hands the download page to the desktop's opener, which may say only
// seconds later that nothing opens it (xdg-open without a browser): that is told then, and an
// open that went well tells nothing.
TEST_F(MainWindowOnline, AnAcceptedUpdateWhoseOpenerFailsLateIsTold) {
  shell::testing::ScopedEnv env;
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  TFrmRSMain* w = Shown(false, false);
  for (int status : {3, 0}) {
    SCOPED_TRACE(status);
    shell::testing::LateLauncher launcher;
    ClickCheckUpdate(w);
    EXPECT_EQ(Told(
                  w, [&] { services_.update_done(Offer(1 << 30, u"http://x/d.html")); }, 6),
              u"A new version is available! Do you want upgrade it now?");
    ASSERT_EQ(launcher.ended.size(), 1u);
    EXPECT_EQ(launcher.commands.back().argv,
              (std::vector<std::string>{"xdg-open", "http://x/d.html"}));
    EXPECT_EQ(Told(w, [&] { std::thread([&] { launcher.ended[0](status); }).join(); }),
              status == 0 ? u"" : u"No program is set up to open http://x/d.html.");
  }
  Close(w);
}

TEST_F(MainWindowOnline, NewsIsTakenOnlyWhenNewForThisLanguageAndOnTheWeb) {
  SetLanguageFilePath(dir_.UPath("Languages/English.ini"));
  struct Case {
    TNewsOffer news;
    bool wanted;
  } cases[] = {
      {News(u"http://n/1.htm", 7), true},
      {News(u"https://n/1.htm", 7, u"0409"), true},
      {News(u"http://n/1.htm", 7, u"0407|0809"), true},
      {News(u"http://n/1.htm", 7, u"0407|0807"), false},
      {News(u"http://n/1.htm", 7, u"040"), false},  // whole codes only
      {News(u"http://n/1.htm", 5), false},          // the one shown last
      {News(u"http://n/1.htm", 0), false},
      {News(u"http://n/1.htm", -1), false},
      {News(u"file:///etc/passwd", 7), false},
      {News(u"javascript:alert(1)", 7), false},
      {News(u"http://", 7), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NewsWanted(c.news, 5), c.wanted)
        << base::ToUtf8(c.news.Url) << " " << c.news.MsgID << " " << base::ToUtf8(c.news.LangCode);
}

TEST_F(MainWindowOnline, WithoutABrowserNewsIsNeitherShownNorRemembered) {
  TFrmRSMain* w = Shown(false, true, 2);
  services_.news_done(News(u"http://n/1.htm", 3));
  w->Close();
  Close(w);
  std::string config = dir_.Read("config.ini");
  EXPECT_EQ(config.find("MsgID=3"), std::string::npos) << config;
}

TEST_F(MainWindowOnline, UnreadSupportMessagesShowTheBadgeUntilTheSupportButtonIsClicked) {
  TFrmRSMain* w = Shown(false, false);
  EXPECT_EQ(w->btnSupport->Imgindex(), -1);
  services_.unread = 0;
  w->Perform(WM_SUPPORT_NOTIFY, 0, 0);
  EXPECT_EQ(w->btnSupport->Imgindex(), -1);
  services_.unread = 2;
  w->Perform(WM_SUPPORT_NOTIFY, 0, 0);
  EXPECT_EQ(w->btnSupport->Imgindex(), 0);
  w->btnSupport->Onclick(w->btnSupport);
  EXPECT_EQ(services_.Calls("ShowSupportCenter").size(), 1u);
  EXPECT_EQ(w->btnSupport->Imgindex(), -1);
  Close(w);
}

TEST(NewsPlacement, StartsBelowTheWorkAreasBottomRightAndRestsOnItsBottom) {
  const win::RECT work{0, 0, 1920, 1040};
  struct Case {
    int page_width, page_height;
    TNewsPlacement placed;
  } cases[] = {
      {0, 0, {1418, 1306, 492, 266, 490, 240}},      // the resource's size
      {400, 0, {1418, 1306, 492, 266, 490, 240}},    // one size alone is not taken
      {300, 200, {1608, 1266, 302, 226, 300, 200}},  // the page with frame and caption
  };
  for (const Case& c : cases) {
    TNewsPlacement p = PlaceNewsWindow(work, 492, 266, c.page_width, c.page_height);
    EXPECT_EQ((std::array{p.Left, p.Top, p.Width, p.Height, p.PageWidth, p.PageHeight}),
              (std::array{c.placed.Left, c.placed.Top, c.placed.Width, c.placed.Height,
                          c.placed.PageWidth, c.placed.PageHeight}));
    EXPECT_EQ(NewsRestingTop(work, p.Height) + p.Height, work.bottom);
  }
  // A work area that does not start at the screen's corner.
  TNewsPlacement p = PlaceNewsWindow({100, 30, 1380, 770}, 492, 266, 0, 0);
  EXPECT_EQ(p.Left, 1380 - 492 - 10);
  EXPECT_EQ(p.Top, 770 + 266);
}

}  // namespace
}  // namespace vt::app
