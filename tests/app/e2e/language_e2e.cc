// The main window and a language change, end to end on the GTK backend under a private Xvfb,
// with the program's form, skin and language files and made-up volumes: a keyword is typed into
// the keyword box with real keys, the language is chosen from the main menu with the pointer,
// and the keyword stays in the box, black, while the status line, the drive box and the links at
// the bottom change language and the links are as wide as their new captions. The Search button
// then finds what the keyword names. Exits non-zero on the first failed check.
// VT_LANGUAGE_SCREENSHOT=<folder> saves the screen after each language change.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../recording_services.h"
#include "app/language.h"
#include "app/main_window.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/skin/menu_form.h"
// X11 last: its macros (None, KeyPress...) would break the headers above.
#include "support/save_screen.h"
#include "support/xvfb.h"
// clang-format off
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace vt;
using skin::TVellMenuItem;
using skin::TVellPopupMenu;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// Runs the window system and the main thread's queue (the index threads end through it).
bool Pump(const std::function<bool()>& done, int ms = 5000) {
  return test::PumpUntil(
      [&] {
        base::Dispatcher::Main().ProcessMessages();
        return done();
      },
      ms);
}

void Wait(int ms) {
  Pump([] { return false; }, ms);
}

void Pointer(Display* x, classlib::TPoint p) {
  XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime);
  XFlush(x);
  Wait(80);
}

void Click(Display* x, classlib::TPoint p) {
  Pointer(x, p);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  Wait(150);
}

// Types lower-case letters and digits with the keyboard.
void Type(Display* x, const std::string& text) {
  for (char c : text) {
    const KeyCode code = XKeysymToKeycode(x, XStringToKeysym(std::string(1, c).c_str()));
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XFlush(x);
    Wait(30);
  }
}

// The middle of a control, of a shown menu level's item, on the screen.
classlib::TPoint Middle(const classlib::TControl& c) {
  return c.ClientToScreen({c.Width() / 2, c.Height() / 2});
}
classlib::TPoint On(const TVellPopupMenu& menu, int level, const TVellMenuItem* item) {
  win::RECT r{};
  win::GetWindowRect(menu.Level(level).Form->Handle(), &r);
  return {r.left + (item->Bounds.left + item->Bounds.right) / 2,
          r.top + (item->Bounds.top + item->Bounds.bottom) / 2};
}

TVellMenuItem* Captioned(TVellMenuItem* parent, std::u16string_view caption) {
  for (int i = 0; parent && i < parent->GetCount(); ++i)
    if (parent->GetItem(i)->Caption == caption) return parent->GetItem(i);
  return nullptr;
}

// The frame's menu button opens the main menu; the pointer goes along the language item into
// its sub-menu and clicks the language.
bool ChooseLanguage(Display* x, app::TFrmRSMain& w, std::u16string_view language) {
  TVellPopupMenu& menu = *w.pmsys;
  Click(x, Middle(*w.VellDirectForm1->Button(direct::CaptionButton::Menu)));
  if (!Pump([&] { return menu.Shown() && menu.Level(1).Form; })) return false;
  Wait(100);
  TVellMenuItem* languages = nullptr;
  for (int i = 0; i < menu.GetCount(); ++i)
    if (menu.GetItem(i)->Name == u"pmLang") languages = menu.GetItem(i);
  if (!languages) return false;
  const classlib::TPoint along = On(menu, 1, languages);
  Pointer(x, along);
  if (!Pump([&] { return menu.Level(2).Form != nullptr; })) return false;
  TVellMenuItem* item = Captioned(languages, language);
  if (!item) return false;
  const classlib::TPoint target = On(menu, 2, item);
  Pointer(x, {target.x, along.y});  // along the open item first, so the sub-menu stays
  Click(x, target);
  return Pump([&] { return w.Settings().LanguageName == language && !menu.Shown(); });
}

// The links at the bottom: none cut, each its caption's width and 7 pixels either side (the
// caption measured as the button draws it), packed against `right_end` with the form's gaps, and
// the status line ending 4 pixels before the first.
void CheckLinks(app::TFrmRSMain& w, int right_end, const std::string& language) {
  const std::vector<direct::TVellDirectButton*> links{w.btnfeedback, w.btncheckupdate, w.btnSupport,
                                                      w.btnFacebook, w.btnTwitter,     w.btnEmail};
  const int gaps[] = {2, 2, 2, 1, 1};
  bool fit = true, packed = true;
  for (size_t i = 0; i < links.size(); ++i) {
    direct::TVellDirectButton& link = *links[i];
    classlib::TBitmap scratch;
    scratch.Canvas().font() = link.FontNormal()->Gdi();
    const int caption = scratch.Canvas().TextWidth(link.Caption());
    fit = fit && !link.Truncated() && link.Width() == caption + 14;
    if (i + 1 < links.size())
      packed = packed && links[i + 1]->Left() == link.Left() + link.Width() + gaps[i];
  }
  Check(fit, language + ": every link is as wide as its caption and none is cut");
  Check(packed && w.btnEmail->Left() + w.btnEmail->Width() == right_end,
        language + ": the links are packed against the right end");
  Check(w.lblinfo->Left() + w.lblinfo->Width() == w.btnfeedback->Left() - 4,
        language + ": the status line ends before the first link");
}

void Screenshot(Display* x, const char* name) {
  const char* dir = std::getenv("VT_LANGUAGE_SCREENSHOT");
  if (!dir) return;
  Wait(300);
  test::SaveScreen(x, (std::string(dir) + "/" + name).c_str());
}

struct Volumes {
  explicit Volumes(const test::TempDir& dir) : image(dir.Path("blank.img")) {
    dir.Write("blank.img", std::string(4096, '\0'));
  }
  // A readable volume with name0.txt, name1.dat, ... name5.dat in its root.
  engine::TDiskObject* Make(const char16_t* drive) {
    auto* v = new engine::TDiskObject(image, drive);  // the window never frees it
    owned.emplace_back(v);
    v->FileSystem = 4;
    v->Label = u"Data";
    for (int i = 0; i < 6; ++i) {
      engine::TFileInfo* r = v->NewRecord();
      r->Name = v->MakeText(u"name" + base::IntToStr(i) + (i % 2 ? u".dat" : u".txt"));
      r->Path = v->MakeText(base::String(drive) + u"/");
      r->Size = 10;
      v->Items.push_back(r);
    }
    return v;
  }
  std::string image;
  std::vector<std::unique_ptr<engine::TDiskObject>> owned;
};

void Test(Display* x, const test::TempDir& dir) {
  fs::create_directories(dir.Path("Languages"));
  fs::copy(fs::path(VT_SOURCE_DIR_FALLBACK) / "resources" / "Languages",
           fs::path(dir.Path("Languages")));
  Volumes volumes(dir);
  app::testing::RecordingServices services;
  classlib::TApplication application;
  app::RegisterMainWindowClasses();
  app::TMainWindowEnv env;
  env.Services = &services;
  env.ProgramFolder = dir.UPath("");
  env.CreateDiskObjects = [&](base::StringList& list) {
    list.Add(u"/media/usb", volumes.Make(u"/media/usb"));
    list.Add(u"/", volumes.Make(u"/"));
  };
  env.EndProcess = [] {};
  app::TFrmRSMain* w = application.CreateForm<app::TFrmRSMain>(std::move(env));
  w->Show();
  Check(Pump([&] { return w->IndexThreadCount() == 0 && w->Visible(); }), "the window is up");
  Wait(500);
  const int right_end = w->btnEmail->Left() + w->btnEmail->Width();
  CheckLinks(*w, right_end, "English");
  Screenshot(x, "language_en.png");

  // A click into the keyword box takes the placeholder away; the keys type the keyword.
  Click(x, w->cbbkeyword->ClientToScreen({60, w->cbbkeyword->Height() / 2}));
  Type(x, "name1");
  Check(Pump([&] { return w->cbbkeyword->Text() == u"name1"; }), "the keyword is typed");

  Check(ChooseLanguage(x, *w, u"German"), "German is chosen from the main menu");
  Check(w->cbbkeyword->Text() == u"name1" && w->cbbkeyword->FontColorNormal == 0,
        "German: the typed keyword stays, black");
  Check(w->lblinfo->GetText() == u"Index wurde erstellt", "German: the status line");
  Check(w->btncheckupdate->Caption() == u"Nach Updates suchen", "German: the update link");
  Check(w->cbbDrive->Text().rfind(u"Lokale Festplatten(", 0) == 0, "German: the drive box");
  CheckLinks(*w, right_end, "German");
  Screenshot(x, "language_de.png");

  Check(ChooseLanguage(x, *w, u"Chinese (Simplified)"), "Chinese is chosen from the main menu");
  Check(w->cbbkeyword->Text() == u"name1" && w->cbbkeyword->FontColorNormal == 0,
        "Chinese: the typed keyword stays, black");
  Check(w->lblinfo->GetText() == u"\u7D22\u5F15\u521B\u5EFA\u5B8C\u6210",
        "Chinese: the status line");
  Check(w->btnSupport->Caption() == u"\u652F\u6301", "Chinese: the support link");
  CheckLinks(*w, right_end, "Chinese");
  Screenshot(x, "language_zh.png");

  // The Search button searches the keyword that stayed.
  Click(x, Middle(*w->btnsearch));
  Check(Pump([&] { return w->SearchHasFinished(); }), "the search runs");
  Check(w->lstFile->GetCount() == 2, "the keyword finds name1.dat on both volumes");
  Check(w->lblinfo->GetText().find(u"2") != base::String::npos, "Chinese: the count is shown");
  Screenshot(x, "language_zh_search.png");

  w->Shutdown();
  Pump([&] { return w->IndexThreadCount() == 0; });
  app::SetLanguageFilePath(u"");
  w->Free();
  Wait(100);
}

}  // namespace

int main() {
  XInitThreads();
  test::Xvfb xvfb;
  if (!xvfb.Start("1024x700x24") || !win::InstallGtkBackend()) {
    std::printf("FAIL no X display\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  if (!x) return 1;
  {
    test::TempDir dir;
    Test(x, dir);
  }
  win::ShutdownWindowSystem();
  XCloseDisplay(x);
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
