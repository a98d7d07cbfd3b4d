// The main window on the headless window system, with made-up volumes and recorded services.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/language.h"
#include "app/main_window.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "recording_services.h"

namespace vt::app {

namespace fs = std::filesystem;
using engine::TDiskObject;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb_ = &win::HeadlessBackend::Install();
    app_ = std::make_unique<classlib::TApplication>();
    RegisterMainWindowClasses();
    const char* source = std::getenv("VT_SOURCE_DIR");
    fs::path languages = fs::path(source ? source : VT_SOURCE_DIR_FALLBACK) / "resources/Languages";
    fs::create_directories(dir_.Path("Languages"));
    fs::copy_file(languages / "English.ini", dir_.Path("Languages/English.ini"));
    dir_.Write("blank.img", std::string(4096, '\0'));
  }
  // The German and Chinese language files beside English.
  void AddLanguages() {
    const char* source = std::getenv("VT_SOURCE_DIR");
    fs::path languages = fs::path(source ? source : VT_SOURCE_DIR_FALLBACK) / "resources/Languages";
    for (const char* name : {"German.ini", "Chinese (Simplified).ini"})
      fs::copy_file(languages / name, fs::path(dir_.Path("Languages")) / name);
  }
  void TearDown() override {
    app_.reset();
    SetLanguageFilePath(u"");
  }

  // A volume of `files` records named name0.txt, name1.dat...; supported or not; on `image`, a
  // file of the test's folder.
  TDiskObject* Volume(const char16_t* drive, bool supported, int files,
                      const char* image = "blank.img") {
    auto* v = new TDiskObject(dir_.Path(image), drive);  // the window never frees it
    volumes_.emplace_back(v);
    if (supported) v->FileSystem = 4, v->Label = u"Data";
    for (int i = 0; i < files; ++i) {
      engine::TFileInfo* r = v->NewRecord();
      r->Name = v->MakeText(u"name" + base::IntToStr(i) + (i % 2 ? u".dat" : u".txt"));
      r->Path = v->MakeText(base::String(drive) + u"/");
      r->Size = 10;
      v->Items.push_back(r);
    }
    return v;
  }

  TFrmRSMain* Open(std::vector<base::String> arguments = {}) {
    TMainWindowEnv env;
    env.Services = &services_;
    env.Arguments = std::move(arguments);
    env.ProgramFolder = dir_.UPath("");
    env.CreateDiskObjects = [this](base::StringList& list) {
      list.Add(u"", Volume(u"", false, 0));
      if (only_unreadable_) return;
      list.Add(u"/media/usb", Volume(u"/media/usb", !unreadable_, 6));
      list.Add(u"/", Volume(u"/", !unreadable_, 4));
      if (more_volumes_) more_volumes_(list);
    };
    env.EndProcess = [this] { ++ended_; };
    env.EndProcessFailed = [this] { ++failed_; };
    env.CreateWebView = create_web_view_;
    env.AskForHelperAgain = ask_for_helper_;
    window_ = app_->CreateForm<TFrmRSMain>(std::move(env));
    return window_;
  }

  // The index threads report to the window: it goes only when they have ended.
  void Close(TFrmRSMain* w) {
    EXPECT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
    w->Free();
  }

  template <class Pred>
  bool Pump(Pred done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
      app_->ProcessMessages();
      base::Dispatcher::Main().WaitForWork(5);
    }
    return done();
  }

  // The colours drawn in the keyword box's text area.
  std::set<uint32_t> KeywordColours(TFrmRSMain* w) {
    const classlib::TRect r = w->cbbkeyword->TextRect();
    const gdi::Surface& back = w->VellDirectForm1->BackBitmap()->Surface();
    std::set<uint32_t> colours;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) colours.insert(back.Pixel(x, y) & 0xFFFFFF);
    return colours;
  }
  // Runs `step` from the message loop after `ms`, as a modal loop would while it waits.
  void After(unsigned ms, std::function<void()> step) {
    auto id = std::make_shared<win::UINT_PTR>(0);
    *id =
        win::SetTimer(nullptr, 0, ms, [id, step](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
          win::KillTimer(nullptr, *id);
          step();
        });
  }

  win::HeadlessBackend* hb_ = nullptr;
  test::TempDir dir_;
  testing::RecordingServices services_;
  std::unique_ptr<classlib::TApplication> app_;
  TFrmRSMain* window_ = nullptr;
  int ended_ = 0;
  int failed_ = 0;  // ended with a failure status
  std::function<void(base::StringList&)> more_volumes_;
  bool only_unreadable_ = false;                                     // no volume to index
  bool unreadable_ = false;  // the volumes listed but none read, as without the volume helper
  std::function<std::unique_ptr<web::IWebView>()> create_web_view_;  // unset: no news window
  std::function<base::String()> ask_for_helper_;                     // unset: never asked
  std::vector<std::unique_ptr<TDiskObject>> volumes_;
};

}  // namespace vt::app
