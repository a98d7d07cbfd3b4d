// The main window on the headless window system, with made-up volumes and recorded services:
// its drive box, keyword presets, a search through the window and its closing.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>

#include "base/ini_file.h"
#include "main_window_fixture.h"

namespace vt::app {
namespace {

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

// A volume helper that ends while the window shows is named in the status line, and the next
// search asks for it again, once; its answer is the status line's note from then on.
TEST_F(MainWindowTest, AHelperThatEndedIsNamedAndAskedForAgainAtTheNextSearch) {
  std::atomic<int> asked = 0;
  ask_for_helper_ = [&asked]() -> base::String { return ++asked == 1 ? u"" : u"refused"; };
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  w->HelperEnded();
  EXPECT_EQ(w->lblinfo->GetText(),
            u"Index Creating completed  The volume helper has ended: changes on the volumes it "
            u"served are no longer followed. The next search asks for it again.");
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished() && !w->AskingForHelper(); }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. 5 files/folders found. ");
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(asked, 1);
  Close(w);
}

// The helper is asked for again on a worker: the window stays live while the answer waits (for a
// password prompt, or a helper busy listing), its status line says it is asking, and the search
// goes on meanwhile.
TEST_F(MainWindowTest, TheWindowStaysLiveWhileTheHelperIsAskedForAgain) {
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  ask_for_helper_ = [answered] {
    answered.wait();
    return base::String();
  };
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  w->HelperEnded();
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_TRUE(w->AskingForHelper());
  EXPECT_EQ(w->lblinfo->GetText(),
            u"The search has been finished. 5 files/folders found.   Asking for the volume "
            u"helper again...");
  answer.set_value();
  ASSERT_TRUE(Pump([&] { return !w->AskingForHelper(); }));
  EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. 5 files/folders found. ");
  Close(w);
}

// A volume whose read fell short (here: its image was away when the index thread opened it) is
// named as not read completely; once the volume helper is back, it is read again, whole.
TEST_F(MainWindowTest, AVolumeReadShortIsReadAgainOnceTheHelperIsBack) {
  const std::string image = dir_.Path("ntfs.img"), away = dir_.Path("away.img");
  ASSERT_EQ(std::system(("truncate -s 4M '" + image + "' && mkntfs -F -f -q '" + image +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  more_volumes_ = [&](base::StringList& list) {
    auto* v = new TDiskObject(image, u"/media/ntfs");
    volumes_.emplace_back(v);
    fs::rename(image, away);  // before the index thread reads it
    list.Add(u"/media/ntfs", v);
  };
  ask_for_helper_ = [] { return base::String(); };  // back at once
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  EXPECT_EQ(w->lblinfo->GetText(),
            u"Index Creating completed - /media/ntfs/: could not be read completely");
  w->HelperEnded();
  fs::rename(away, image);
  w->cbbkeyword->SetText(u"*");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  // The search that asks for the helper goes on over the index as it is; the next one finds
  // the volume read again.
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return !w->AskingForHelper() && w->IndexThreadCount() == 0; }));
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->lblinfo->GetText().starts_with(u"The search"); }));
  // Every record of the volume read whole, beside the other volumes' ten.
  const size_t read = volumes_.back()->Items.size();
  EXPECT_GT(read, 0u);
  EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. " +
                                       base::FromUtf8(std::to_string(10 + read)) +
                                       u" files/folders found. ");
  Close(w);
}

// A volume whose device goes while the window shows (here: its image deleted) leaves the next
// search's results, and the status line says it went away.
TEST_F(MainWindowTest, AVolumeThatWentAwayLeavesTheResultsAndIsNamed) {
  dir_.Write("gone.img", std::string(4096, '\0'));
  more_volumes_ = [this](base::StringList& list) {
    list.Add(u"/media/gone", Volume(u"/media/gone", true, 4, "gone.img"));
  };
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. 7 files/folders found. ");
  std::filesystem::remove(dir_.Path("gone.img"));
  w->StartSearch();
  // The window's flag stays set from the first search: its status line tells this one's end.
  Pump([&] { return w->lblinfo->GetText().find(u"went away") != base::String::npos; });
  EXPECT_EQ(w->lblinfo->GetText(),
            u"The search has been finished. 5 files/folders found.  - /media/gone/: went away");
  Close(w);
}

// An unmounted volume has no watch: a search looks at its device, on a worker. One that holds
// another kind of volume now leaves the results, and the status line says it changed.
TEST_F(MainWindowTest, AnUnmountedVolumeThatHoldsAnotherVolumeNowLeavesTheResultsAndIsNamed) {
  const std::string image = dir_.Path("work.img");
  ASSERT_EQ(
      std::system(
          ("truncate -s 4M '" + image + "' && mkfs.fat -F 12 '" + image + "' >/dev/null").c_str()),
      0);
  more_volumes_ = [&](base::StringList& list) {
    auto* v = new TDiskObject(image, u"");
    volumes_.emplace_back(v);
    list.Add(u"work.img:/", v);
  };
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  ASSERT_EQ(std::system(("mkntfs -F -f -q '" + image + "' >/dev/null 2>&1").c_str()), 0);
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] {
    return w->lblinfo->GetText().find(u"changed since") != base::String::npos &&
           w->SearchHasFinished();
  }));
  EXPECT_EQ(w->lblinfo->GetText(),
            u"The search has been finished. 5 files/folders found.  - work.img:/: changed since "
            u"it was read: the next start lists it anew");
  EXPECT_TRUE(volumes_.back()->Replaced());
  Close(w);
}

// A settings save that fails (here: a link in the file's place, never written through) is said
// in the status line, which waits for nobody: such a save may fail at every start.
TEST_F(MainWindowTest, AFailedSettingsSaveIsSaidInTheStatusLine) {
  dir_.Write("real.ini", "[Settings]\r\nMsgID=1\r\n");
  std::filesystem::create_symlink(dir_.Path() / "real.ini", dir_.Path() / "config.ini");
  TFrmRSMain* w = Open();  // its settings store the language they detected
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  EXPECT_TRUE(w->lblinfo->GetText().starts_with(
      u"Index Creating completed  The settings could not be saved: Unable to write to "))
      << base::ToUtf8(w->lblinfo->GetText());
  EXPECT_EQ(dir_.Read("real.ini"), "[Settings]\r\nMsgID=1\r\n");
  Close(w);
}

// A note longer than the status line's width shows whole: the line grows upward over the list,
// nothing of it is cut, and it gives the room back once the note has gone.
TEST_F(MainWindowTest, ALongNoteShowsWholeAboveTheStatusLine) {
  ask_for_helper_ = [] { return base::String(); };  // asked again, the helper answers
  TFrmRSMain* w = Open();
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  const int one_line = w->lblinfo->Height();
  const int bottom = w->lblinfo->Top() + w->lblinfo->Height();
  const int list_bottom = w->pnlwork->Top() + w->pnlwork->Height();
  w->HelperEnded();
  w->lblinfo->DrawControl(w->VellDirectForm1->BackBitmap()->Canvas());
  EXPECT_FALSE(w->lblinfo->Truncated());
  EXPECT_GT(w->lblinfo->Height(), one_line);
  EXPECT_EQ(w->lblinfo->Height(), w->lblinfo->TextHeight());
  EXPECT_EQ(w->lblinfo->Top() + w->lblinfo->Height(), bottom);
  EXPECT_EQ(w->pnlwork->Top() + w->pnlwork->Height(),
            list_bottom - (w->lblinfo->Height() - one_line));

  const int with_note = w->lblinfo->Height();
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_LT(w->lblinfo->Height(), with_note);
  EXPECT_EQ(w->lblinfo->Height(), std::max(one_line, w->lblinfo->TextHeight()));
  EXPECT_EQ(w->lblinfo->Top() + w->lblinfo->Height(), bottom);
  EXPECT_EQ(w->pnlwork->Top() + w->pnlwork->Height(),
            list_bottom - (w->lblinfo->Height() - one_line));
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

// A start that reads no volume (the volume helper missing or refused) forgets no tick: the next
// start that reads them ticks what was ticked before, and not a volume attached since.
TEST_F(MainWindowTest, AStartThatReadsNoVolumeKeepsTheSavedTicks) {
  const auto ticked = [](TFrmRSMain* w) {
    std::vector<base::String> roots;
    for (int i = 0; i < w->cbbDrive->GetCount(); ++i)
      if (w->cbbDrive->GetItem(i)->Checked) roots.push_back(w->cbbDrive->GetItem(i)->Caption);
    return roots;
  };
  TFrmRSMain* w = Open();
  w->cbbDrive->GetItem(0)->Checked = false;  // "/" unticked, "/media/usb/" stays
  Close(w);
  unreadable_ = true;
  w = Open();
  EXPECT_TRUE(ticked(w).empty());
  Close(w);
  unreadable_ = false;
  more_volumes_ = [&](base::StringList& list) {
    list.Add(u"/media/new", Volume(u"/media/new", true, 1));
  };
  w = Open();
  EXPECT_EQ(ticked(w), (std::vector<base::String>{u"Data(/media/usb/)"}));
  Close(w);
}

// The keyword box and a language change. The placeholder is replaced by the new language's
// placeholder, still grey, and the Search button still refuses it; a typed keyword stays, black,
// and is searched for.
TEST_F(MainWindowTest, ALanguageChangeKeepsATypedKeywordAndRenewsThePlaceholder) {
  AddLanguages();
  TFrmRSMain* w = Open();
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  ASSERT_EQ(w->cbbkeyword->Text(), u"Input KeyWord");
  ASSERT_TRUE(w->Settings().SetLanguage(u"German"));
  EXPECT_EQ(w->cbbkeyword->Text(), u"Suchbegriff eingeben");
  EXPECT_EQ(w->cbbkeyword->FontColorNormal, 0x808080u);
  const std::set<uint32_t> colours = KeywordColours(w);
  EXPECT_TRUE(colours.count(0x808080)) << "the placeholder is drawn grey";
  EXPECT_FALSE(colours.count(0)) << "and nothing of it black";
  bool refused = false;
  After(10, [&] {
    refused = w->wmsg1->Form() && w->wmsg1->Form()->Visible();
    hb_->KeyDown(win::VK_ESCAPE);
    hb_->KeyUp(win::VK_ESCAPE);
  });
  w->btnsearch->Onclick(w->btnsearch);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(w->SearchHasFinished());

  // Typing: a click into the box shows its edit, whose focus takes the placeholder away.
  const classlib::TPoint in_box = w->cbbkeyword->ClientToScreen({40, 12});
  hb_->Click(in_box.x, in_box.y);
  ASSERT_EQ(w->cbbkeyword->Text(), u"");
  hb_->Type(u"name1");
  ASSERT_EQ(w->cbbkeyword->Text(), u"name1");
  ASSERT_TRUE(w->Settings().SetLanguage(u"Chinese (Simplified)"));
  EXPECT_EQ(w->cbbkeyword->Text(), u"name1");
  EXPECT_EQ(w->cbbkeyword->FontColorNormal, 0u);
  hb_->KeyDown(win::VK_RETURN);
  hb_->KeyUp(win::VK_RETURN);
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lstFile->GetCount(), 2);
  Close(w);
}

struct LanguageCase {
  const char* name;
  const char16_t* language;
  const char16_t* indexed;      // the status line once the index is built
  const char16_t* finished;     // and after a search that found 5
  const char16_t* drives;       // the drive box
  const char16_t* unsupported;  // the caption of the volume that cannot be read, up to its root
  std::vector<int> lefts;       // of the six links, left to right
  std::vector<int> widths;
};

class MainWindowLanguage : public MainWindowTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

// After a search in English the language changes: the status line, the links and the drive box
// read in the new language, and the links are as wide as their captions (seven pixels a
// character, eight bold, and seven on each side) against the right end, with the form's gaps
// (2, 2, 2, 1, 1) between them and four pixels between the status line and the first.
TEST_P(MainWindowLanguage, EveryTextFollowsAndTheLinksFitTheirCaptions) {
  const LanguageCase& c = GetParam();
  AddLanguages();
  TFrmRSMain* w = Open();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  const int right_end = w->btnEmail->Left() + w->btnEmail->Width();
  ASSERT_TRUE(w->Settings().SetLanguage(c.language));
  EXPECT_EQ(w->lblinfo->GetText(), c.indexed);
  ASSERT_TRUE(w->Settings().SetLanguage(u"English"));
  w->cbbkeyword->SetText(u"txt");
  w->cbbkeyword->FontColorNormal = w->cbbkeyword->FontColorOver = 0;
  w->StartSearch();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  ASSERT_TRUE(w->Settings().SetLanguage(c.language));
  EXPECT_EQ(w->lblinfo->GetText(), c.finished);
  EXPECT_EQ(w->cbbDrive->Text(), c.drives);
  EXPECT_EQ(w->cbbDrive->GetItem(2)->Caption, base::String(c.unsupported) + u"(blank.img:/)");
  const std::vector<direct::TVellDirectButton*> links{
      w->btnfeedback, w->btncheckupdate, w->btnSupport, w->btnFacebook, w->btnTwitter, w->btnEmail};
  std::vector<int> lefts, widths;
  for (auto* link : links) {
    lefts.push_back(link->Left());
    widths.push_back(link->Width());
    EXPECT_FALSE(link->Truncated()) << base::ToUtf8(link->Caption());
  }
  EXPECT_EQ(lefts, c.lefts);
  EXPECT_EQ(widths, c.widths);
  EXPECT_EQ(w->btnEmail->Left() + w->btnEmail->Width(), right_end);
  EXPECT_EQ(w->lblinfo->Left() + w->lblinfo->Width(), c.lefts[0] - 4);
  Close(w);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowLanguage,
    ::testing::Values(LanguageCase{"German",
                                   u"German",
                                   u"Index wurde erstellt",
                                   u"Die Suche ist beendet. 5 Dateien/Ordner gefunden. ",
                                   u"Lokale Festplatten(/; /media/usb/ )",
                                   u"Nicht unterst\u00FCtztes Format",
                                   {349, 526, 675, 740, 763, 786},
                                   {175, 147, 63, 22, 22, 21}},
                      LanguageCase{"Chinese",
                                   u"Chinese (Simplified)",
                                   u"\u7D22\u5F15\u521B\u5EFA\u5B8C\u6210",
                                   u"\u641C\u7D22\u5DF2\u5B8C\u6210\uFF0C\u5171\u627E\u5230 5 "
                                   u"\u4E2A\u6587\u4EF6/\u6587\u4EF6\u5939\u3002 ",
                                   u"\u672C\u5730\u786C\u76D8(/; /media/usb/ )",
                                   u"\u4E0D\u652F\u6301\u7684\u683C\u5F0F",
                                   {615, 666, 710, 740, 763, 786},
                                   {49, 42, 28, 22, 22, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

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
