// The main window on the headless window system, with made-up volumes and recorded services:
// its drive box, keyword presets, a search through the window and its closing.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "app/language.h"
#include "base/temp_dir.h"
#include "classlib/application.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "recording_services.h"

namespace vt::app {
namespace {

namespace fs = std::filesystem;
using engine::TDiskObject;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::HeadlessBackend::Install();
    app_ = std::make_unique<classlib::TApplication>();
    RegisterMainWindowClasses();
    const char* source = std::getenv("VT_SOURCE_DIR");
    fs::path languages = fs::path(source ? source : VT_SOURCE_DIR_FALLBACK) / "resources/Languages";
    fs::create_directories(dir_.Path("Languages"));
    fs::copy_file(languages / "English.ini", dir_.Path("Languages/English.ini"));
    dir_.Write("blank.img", std::string(4096, '\0'));
  }
  void TearDown() override {
    app_.reset();
    SetLanguageFilePath(u"");
  }

  // A volume of `files` records named name0.txt, name1.dat...; supported or not.
  TDiskObject* Volume(const char16_t* drive, bool supported, int files) {
    auto* v = new TDiskObject(dir_.Path("blank.img"), drive);  // the window never frees it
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
      list.Add(u"/media/usb", Volume(u"/media/usb", true, 6));
      list.Add(u"/", Volume(u"/", true, 4));
    };
    env.EndProcess = [this] { ++ended_; };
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

  test::TempDir dir_;
  testing::RecordingServices services_;
  std::unique_ptr<classlib::TApplication> app_;
  TFrmRSMain* window_ = nullptr;
  int ended_ = 0;
  bool only_unreadable_ = false;  // no volume to index
  std::vector<std::unique_ptr<TDiskObject>> volumes_;
};

TEST_F(MainWindowTest, ListsTheVolumesInOrderAndTicksTheReadableOnes) {
  TFrmRSMain* w = Open();
  ASSERT_EQ(w->cbbDrive->GetCount(), 3);
  EXPECT_EQ(w->cbbDrive->GetItem(0)->Caption, u"Data(/)");
  EXPECT_EQ(w->cbbDrive->GetItem(1)->Caption, u"Data(/media/usb/)");
  EXPECT_EQ(w->cbbDrive->GetItem(2)->Caption, u"Unsupported format(blank.img:/)");
  EXPECT_TRUE(w->cbbDrive->GetItem(0)->Checked);
  EXPECT_TRUE(w->cbbDrive->GetItem(1)->Checked);
  EXPECT_FALSE(w->cbbDrive->GetItem(2)->Checked);
  EXPECT_EQ(w->cbbDrive->Text(), u"Local Hard Drives(/; /media/usb/ )");
  EXPECT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  EXPECT_EQ(w->lblinfo->GetText(), u"Index Creating completed");
  Close(w);
}

TEST_F(MainWindowTest, BuildsItsMenusAndEnablesTheFileActionsByTheResults) {
  TFrmRSMain* w = Open({u"txt"});
  ASSERT_EQ(w->pmfile->GetCount(), 13);
  EXPECT_EQ(w->pmfile->GetItem(0)->Caption, u"Open File");
  ASSERT_EQ(w->pmsys->GetCount(), 12);
  skin::TVellMenuItem* languages = w->pmsys->GetItem(10);
  ASSERT_EQ(languages->GetCount(), 2);
  EXPECT_TRUE(languages->GetItem(0)->Checked());
  EXPECT_EQ(languages->GetItem(1)->Caption, u"Translate to..");
  EXPECT_EQ(w->pmedit->GetCount(), 6);
  EXPECT_EQ(w->lstFile->PopupMenu, w->pmfile);
  EXPECT_TRUE(w->lstFile->SupportRightSelect);  // the file menu acts on the row right-clicked
  EXPECT_EQ(w->cbbkeyword->EditMenu(), w->pmedit);
  w->pmfile->OnPopup(w->pmfile);
  EXPECT_FALSE(w->pmfile->GetItem(3)->Enabled);  // Copy File on an empty list
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  w->lstFile->GetItem(2)->Selected = true;
  w->pmfile->OnPopup(w->pmfile);
  EXPECT_TRUE(w->pmfile->GetItem(0)->Enabled);  // Open File with one selected row
  EXPECT_TRUE(w->pmfile->GetItem(3)->Enabled);
  EXPECT_EQ(w->ResultList().Record(2), w->lstFile->GetItem(2)->Data());
  Close(w);
}

TEST_F(MainWindowTest, WithNothingToIndexTheStatusSaysTheIndexIsReady) {
  only_unreadable_ = true;
  TFrmRSMain* w = Open();
  EXPECT_EQ(w->IndexThreadCount(), 0);
  EXPECT_EQ(w->lblinfo->GetText(), u"Index Creating completed");
  Close(w);
}

TEST_F(MainWindowTest, APresetPutsItsPatternsIntoTheKeywordBox) {
  TFrmRSMain* w = Open();
  ASSERT_EQ(w->cbbkeyword->GetCount(), 6);
  EXPECT_EQ(w->cbbkeyword->GetItem(1)->Caption, u"Audios");
  w->cbbkeyword->SetIndex(1);
  EXPECT_EQ(w->cbbkeyword->Text(), u"*.mp3|*.wav|*.wma|*.mid");
  Close(w);
}

TEST_F(MainWindowTest, TheCommandLineKeywordIsSearchedAtShowAndCounted) {
  TFrmRSMain* w = Open({u"txt"});
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lstFile->GetCount(), 3 + 2);
  EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. 5 files/folders found. ");
  EXPECT_EQ(w->btnsearch->Imgindex(), -1);
  EXPECT_EQ(services_.Calls("CheckUpdate").size(), 1u);
  Close(w);
}

TEST_F(MainWindowTest, AnEmptyResultSaysSoOnTheListsOwnGround) {
  TFrmRSMain* w = Open({u"zzzz"});
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lstFile->GetCount(), 0);
  w->lstFile->DrawControl(w->VellDirectForm1->BackBitmap()->Canvas());
  const gdi::Surface& painted = w->lstFile->PaintBitmap()->Surface();
  // The text's line, half-way down the list: only the ground and the black text.
  const uint32_t ground = painted.Pixel(10, painted.Height() / 2 + 8);
  std::set<uint32_t> colours;
  for (int y = painted.Height() / 2 + 4; y < painted.Height() / 2 + 14; ++y)
    for (int x = 10; x < painted.Width() - 20; ++x) colours.insert(painted.Pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(colours, (std::set<uint32_t>{ground & 0xFFFFFF, 0}));
  Close(w);
}

TEST_F(MainWindowTest, AKeywordHandedOverByAnotherProgramIsSearched) {
  TFrmRSMain* w = Open();
  const char16_t text[] = u"name1";
  win::COPYDATASTRUCT data;
  data.cbData = sizeof text;
  data.lpData = text;
  EXPECT_EQ(win::SendMessage(w->Handle(), win::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data)),
            1);
  EXPECT_EQ(w->cbbkeyword->Text(), u"name1");
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lstFile->GetCount(), 2);  // name1.dat on both ticked volumes
  Close(w);
}

TEST_F(MainWindowTest, ClosingSavesTheTickedVolumesAndEndsTheProcess) {
  TFrmRSMain* w = Open();
  w->cbbDrive->GetItem(0)->Checked = false;
  Close(w);
  EXPECT_EQ(ended_, 1);
  base::StringList names;
  base::IniFile(dir_.UPath("config.ini")).ReadSection(u"DirList", names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0], u"/media/usb/");
}

}  // namespace
}  // namespace vt::app

namespace vt::app {
namespace {

// The support centre's poll notice shows the badge when there are unread messages; the Support
// button's click shows the centre and takes the badge away.
TEST_F(MainWindowTest, TheSupportBadgeFollowsTheUnreadNoticeAndTheClick) {
  TFrmRSMain* w = Open();
  w->Show();
  win::PostMessage(w->Handle(), WM_SUPPORT_NOTIFY, 0, 0);
  for (int i = 0; i < 3; ++i) app_->ProcessMessages();
  EXPECT_EQ(w->btnSupport->Imgindex(), -1) << "nothing unread";
  services_.unread = 2;
  win::PostMessage(w->Handle(), WM_SUPPORT_NOTIFY, 0, 0);
  ASSERT_TRUE(Pump([&] { return w->btnSupport->Imgindex() == 0; }));
  ASSERT_TRUE(w->btnSupport->Onclick);
  w->btnSupport->Onclick(w->btnSupport);
  EXPECT_EQ(services_.Calls("ShowSupportCenter").size(), 1u);
  EXPECT_EQ(w->btnSupport->Imgindex(), -1);
  Close(w);
}

}  // namespace
}  // namespace vt::app
