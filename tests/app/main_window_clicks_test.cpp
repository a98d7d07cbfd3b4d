// Clicks on the main window's controls as a user gives them: the pointer moves over the
// control, the left button goes down and up, and the window system delivers both to whatever
// window lies there. Each control's handler must run.
#include <unistd.h>

#include <string>

#include "main_window_fixture.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"
#include "ui/direct/direct_form.h"

namespace vt::app {
namespace {

class MainWindowClicks : public MainWindowTest {
 protected:
  // A left click at the middle of `r`, given in the direct form's coordinates.
  void ClickAt(TFrmRSMain* w, const classlib::TRect& r) {
    win::RECT window{};
    win::GetWindowRect(w->Handle(), &window);
    hb_->MoveMouse(window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2);
    hb_->Press();
    hb_->Release();
    app_->ProcessMessages();
  }
  void ClickKeywordBox(TFrmRSMain* w) { ClickAt(w, w->cbbkeyword->CalcFormRect()); }
  std::vector<std::string> Launched(const shell::testing::RecordingLauncher& launcher) {
    std::vector<std::string> out;
    for (const shell::SpawnCommand& c : launcher.commands)
      if (!c.argv.empty() && c.argv[0] == "xdg-open") out.push_back(c.argv.back());
    return out;
  }
};

TEST_F(MainWindowClicks, EveryBottomLinkAndTheLogoRunTheirHandlers) {
  if (::getuid() != 0) GTEST_SKIP() << "the desktop user behind PKEXEC_UID is taken by root only";
  shell::testing::ScopedEnv env;
  env.Set("PKEXEC_UID", "65534");
  dir_.Write("config.ini", "[Settings]\r\nCheckNewVer=0\r\nGetNews=0\r\n");
  TFrmRSMain* w = Open();
  w->Show();
  app_->ProcessMessages();
  struct Case {
    classlib::TControl* control;
    const char* service_call;  // the recorded service call, or null
    const char* page;          // the start of the opened address, or null
  } cases[] = {
      {w->btnfeedback, nullptr, "http"},
      {w->btncheckupdate, "CheckUpdate", nullptr},
      {w->btnSupport, "ShowSupportCenter", nullptr},
      {w->btnFacebook, nullptr, "http"},
      {w->btnTwitter, nullptr, "http"},
      {w->btnEmail, nullptr, "mailto:"},
      {w->imglog, nullptr, "http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::ToUtf8(c.control->Name()));
    shell::testing::RecordingLauncher launcher;
    const size_t calls = services_.calls.size();
    auto* direct = dynamic_cast<direct::TVellDirectControl*>(c.control);
    ASSERT_NE(direct, nullptr);
    ClickAt(w, direct->CalcFormRect());
    if (c.service_call) {
      ASSERT_EQ(services_.calls.size(), calls + 1);
      EXPECT_TRUE(services_.calls.back().starts_with(c.service_call));
    } else {
      EXPECT_EQ(services_.calls.size(), calls);
    }
    const std::vector<std::string> pages = Launched(launcher);
    if (c.page) {
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_TRUE(pages[0].starts_with(c.page)) << pages[0];
    } else {
      EXPECT_TRUE(pages.empty());
    }
  }
  Close(w);
}

TEST_F(MainWindowClicks, SearchTakesAClick) {
  TFrmRSMain* w = Open();
  w->Show();
  app_->ProcessMessages();
  // With no keyword the search is refused with a message; the box is answered as it shows.
  base::String shown;
  After(10, [&] {
    if (w->wmsg1->Form() && w->wmsg1->Form()->Visible()) {
      shown = w->wmsg1->Text();
      w->wmsg1->Form()->SetModalResult(1);
    }
  });
  ClickAt(w, w->btnsearch->CalcFormRect());
  EXPECT_NE(shown, u"");
  Close(w);
}

TEST_F(MainWindowClicks, TheCaptionButtonsTakeClicks) {
  TFrmRSMain* w = Open();
  w->Show();
  app_->ProcessMessages();
  direct::TVellDirectForm* form = w->VellDirectForm1;
  ClickAt(w, form->Button(direct::CaptionButton::Max)->FormRect());
  EXPECT_TRUE(win::IsZoomed(w->Handle()));
  ClickAt(w, form->Button(direct::CaptionButton::Restore)->FormRect());
  EXPECT_FALSE(win::IsZoomed(w->Handle()));
  // The menu button asks the system menu to drop (kept closed here).
  bool menu_asked = false;
  w->pmsys->OnBeforPopup = [&](classlib::TObject*, bool& can_show) {
    menu_asked = true;
    can_show = false;
  };
  ClickAt(w, form->Button(direct::CaptionButton::Menu)->FormRect());
  EXPECT_TRUE(menu_asked);
  ClickAt(w, form->Button(direct::CaptionButton::Min)->FormRect());
  EXPECT_TRUE(win::IsIconic(w->Handle()));
  Close(w);
}

TEST_F(MainWindowClicks, TheBoxesAndTheKeywordBoxsButtonsTakeClicks) {
  TFrmRSMain* w = Open();
  w->Show();
  app_->ProcessMessages();
  // The button rectangles are the box's own; the click goes to the form's point.
  auto on_form = [](direct::TVellDirectCombobox* box, classlib::TRect r) {
    const classlib::TRect at = box->CalcFormRect();
    return classlib::TRect{at.left + r.left, at.top + r.top, at.left + r.right,
                           at.top + r.bottom};
  };
  for (direct::TVellDirectCombobox* box : {w->cbbDrive, w->cbbkeyword}) {
    SCOPED_TRACE(base::ToUtf8(box->Name()));
    ClickAt(w, on_form(box, box->BtnRect()));
    EXPECT_TRUE(box->DroppedDown());
    box->CloseUp();
    app_->ProcessMessages();
  }
  // Typed text brings the clear button, and a click on it brings the placeholder back.
  ClickKeywordBox(w);
  hb_->Type(u"a");
  hb_->KeyDown(win::VK_END);
  hb_->KeyUp(win::VK_END);
  app_->ProcessMessages();
  ASSERT_TRUE(w->cbbkeyword->ExtraBtn());
  ClickAt(w, on_form(w->cbbkeyword, w->cbbkeyword->ExtraBtnRect()));
  EXPECT_FALSE(w->cbbkeyword->ExtraBtn());
  EXPECT_NE(w->cbbkeyword->Text(), u"a");
  Close(w);
}

}  // namespace
}  // namespace vt::app
