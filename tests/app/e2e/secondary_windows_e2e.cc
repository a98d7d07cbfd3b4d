// The About window and the news window end to end on the GTK backend under a private Xvfb,
// with the program's form resources, skins and language files: the About window shows its
// version in green, and the news window, its page held by a fake browser, slides in at the
// bottom right of the screen until its bottom rests on the screen's bottom. Then the main
// window, its online services pointed at a local update server, offers the newer build that
// server names at its first show, and once the offer is declined shows the server's news page
// in the news window. Exits non-zero when a check fails. VT_ABOUT_SCREENSHOT,
// VT_NEWS_SCREENSHOT and VT_UPDATE_SCREENSHOT (each =<file.png>) save the screen with the About
// window, the news window and the update offer shown.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/about_window.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/net_services.h"
#include "app/news_rules.h"
#include "app/news_window.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/web/fake_web_view.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/window.h"
#include "services/server_addresses.h"
#include "support/http_test_server.h"
// X11 last: its macros would break the headers above.
#include "support/gtk_session.h"
#include "support/save_screen.h"
#include "support/xvfb.h"

using namespace vt;

namespace {

uint32_t PixelAt(Display* x, int px, int py) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

void Save(Display* x, const char* variable) {
  if (const char* path = std::getenv(variable)) test::SaveScreen(x, path);
}

// Somewhere in the label's box the version text is drawn in pure green.
bool ShowsGreen(Display* x, int left, int top, int width, int height) {
  for (int py = top; py < top + height; ++py)
    for (int px = left; px < left + width; ++px)
      if (PixelAt(x, px, py) == 0x008000) return true;
  return false;
}

void RunAbout(Display* x) {
  app::RegisterAboutWindowClasses();
  auto* about = new app::TFrmTKAbout(nullptr);
  about->Show();
  test::PumpUntil([] { return false; }, 600);
  const classlib::TPoint at = about->lblverinfo->ClientToScreen({0, 0});
  CHECK(about->lblverinfo->Caption() == app::VersionText(app::ProgramVersionInfo()));
  CHECK(ShowsGreen(x, at.x, at.y, 60, about->lblverinfo->Height()));
  Save(x, "VT_ABOUT_SCREENSHOT");
  about->Free();
  test::PumpUntil([] { return false; }, 200);
}

void RunNews(Display* x) {
  app::RegisterNewsWindowClasses();
  auto view = std::make_unique<web::FakeWebView>();
  web::FakeWebView* page = view.get();
  auto* news = new app::Tfrmnew(nullptr, std::move(view));
  const win::RECT work = win::GetWorkArea();
  const app::TNewsPlacement p = app::PlaceNewsWindow(work, news->Width(), news->Height(), 0, 0);
  news->SetBounds(p.Left, p.Top, p.Width, p.Height);
  news->Url = u"http://127.0.0.1:9/news.htm";
  news->StartNews();
  CHECK(page->Loaded.size() == 1);
  CHECK(news->Visible());
  const int resting = app::NewsRestingTop(work, news->Height());
  CHECK(test::PumpUntil([&] { return news->Top() == resting && !news->Timer1->Enabled(); }, 8000));
  test::PumpUntil([] { return false; }, 300);
  CHECK(news->Top() + news->Height() == work.bottom);
  win::RECT shown{};
  win::GetWindowRect(news->Handle(), &shown);
  CHECK(shown.top == resting);
  CHECK(shown.left == work.right - news->Width() - 10);
  CHECK(news->Timer2->Enabled() && news->Timer2->Interval() == 60000u);
  Save(x, "VT_NEWS_SCREENSHOT");
  news->Free();
}

// The real services, but no install identifier or statistics leave the machine.
class LocalServices : public app::TNetServices {
 public:
  base::String GetInstallGuid() override { return u"{00000000-0000-0000-0000-000000000000}"; }
  void PostInstallStatus(base::StringView, base::StringView) override {}
};

void RunUpdateAndNews(Display* x) {
  test::HttpTestServer server;
  server.Route("/update/vtkverinfo.txt",
               test::TestReply::Text(
                   "[VerInfo]\r\nBuild=65000\r\nNewGetUrl=" + server.Url("/get.html") + "\r\n"));
  server.Route("/news/vtkinfo.htm",
               test::TestReply::Text("[Msg]\r\nMsgID=12\r\nUrl=" + server.Url("/page.htm") +
                                     "\r\nFormWidth=300\r\nFormHeight=180\r\n"));
  ::setenv(services::kUpdateServerVariable, server.Base().c_str(), 1);
  test::TempDir folder;
  folder.Write("config.ini", "[Settings]\r\nCheckNewVer=1\r\nGetNews=1\r\nMsgID=3\r\n");
  std::filesystem::create_directories(folder.Path("Languages"));
  std::filesystem::copy_file(std::string(VT_LANGUAGES) + "/English.ini",
                             folder.Path("Languages/English.ini"));

  app::RegisterMainWindowClasses();
  LocalServices services;
  web::FakeWebView* page = nullptr;
  app::TMainWindowEnv env;
  env.Services = &services;
  env.ProgramFolder = folder.UPath("");
  env.CreateDiskObjects = [](base::StringList&) {};
  env.CreateWebView = [&page] {
    auto view = std::make_unique<web::FakeWebView>();
    page = view.get();
    return view;
  };
  auto* main = classlib::Application->CreateForm<app::TFrmRSMain>(std::move(env));
  // The offer is a modal box: it is read and declined from the loop it runs.
  base::String offered;
  auto timer = std::make_shared<win::UINT_PTR>(0);
  *timer =
      win::SetTimer(nullptr, 0, 100, [&, timer](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        if (!main->wmsg1->Form() || !main->wmsg1->Form()->Visible()) return;
        win::KillTimer(nullptr, *timer);
        test::PumpUntil([] { return false; }, 300);
        offered = main->wmsg1->Text();
        Save(x, "VT_UPDATE_SCREENSHOT");
        main->wmsg1->Form()->SetModalResult(7);
      });
  main->Show();
  CHECK(test::PumpUntil([&] { return !offered.empty(); }, 15000));
  CHECK(offered == u"A new version is available! Do you want upgrade it now?");
  CHECK(test::PumpUntil([&] { return page != nullptr; }, 15000));
  auto* news = dynamic_cast<app::Tfrmnew*>(main->FindComponent(u"frmnew"));
  CHECK(news != nullptr);
  if (news && page) {
    CHECK(page->Loaded == std::vector<base::String>{base::FromUtf8(server.Url("/page.htm"))});
    CHECK(news->Width() == 302 && news->Height() == 206);
    const win::RECT work = win::GetWorkArea();
    CHECK(test::PumpUntil([&] { return news->Top() + news->Height() == work.bottom; }, 8000));
  }
  main->Free();
  ::unsetenv(services::kUpdateServerVariable);
}

}  // namespace

int main() {
  const char* languages = std::getenv("VT_LANGUAGES_DIR");
  app::SetLanguageFilePath(
      base::FromUtf8(std::string(languages ? languages : VT_LANGUAGES) + "/English.ini"));
  return test::RunOnGtk("1024x768x24", [](Display* x) {
    classlib::TApplication application;
    RunAbout(x);
    RunNews(x);
    RunUpdateAndNews(x);
  });
}
