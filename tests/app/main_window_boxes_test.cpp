// The main window's drive box and keyword box through the window: ticks, the placeholder, focus,
// the clear button, Enter and the messages that refuse a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "classlib/win_control.h"
#include "main_window_fixture.h"

namespace vt::app {
namespace {

class MainWindowBoxes : public MainWindowTest {
 public:
  // Runs `step` from the message loop once `ms` have passed (a modal box waits in it).
  void After(unsigned ms, std::function<void()> step) {
    auto id = std::make_shared<win::UINT_PTR>(0);
    *id =
        win::SetTimer(nullptr, 0, ms, [id, step](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
          win::KillTimer(nullptr, *id);
          step();
        });
  }
  // The box's item `index` toggled by its check box, as the drop-down does it.
  void Toggle(TFrmRSMain* w, int index) {
    direct::TVellCboxItem* item = w->cbbDrive->GetItem(index);
    item->Checked = !item->Checked;
    w->cbbDrive->OnItemCheck(w->cbbDrive, item);
  }
  // A click on the keyword box's text, where typing starts.
  void ClickKeywordBox(TFrmRSMain* w) {
    win::RECT r{};
    win::GetWindowRect(w->cbbkeyword->Handle(), &r);
    hb_->MoveMouse(r.left + 30, (r.top + r.bottom) / 2);
    hb_->Press();
    hb_->Release();
  }
  // Starts a search with Search and returns the message it was refused with ("" when none).
  base::String SearchRefusal(TFrmRSMain* w) {
    base::String shown;
    After(10, [&] {
      if (w->wmsg1->Form() && w->wmsg1->Form()->Visible()) {
        shown = w->wmsg1->Text();
        w->wmsg1->Form()->SetModalResult(1);
      }
    });
    w->btnsearch->Onclick(w->btnsearch);
    return shown;
  }
};

TEST_F(MainWindowBoxes, TicksFollowTheDriveRules) {
  TFrmRSMain* w = Open();
  // An unsupported volume cannot be ticked; the box's text stays.
  Toggle(w, 2);
  EXPECT_FALSE(w->cbbDrive->GetItem(2)->Checked);
  EXPECT_EQ(w->cbbDrive->Text(), u"Local Hard Drives(/; /media/usb/ )");
  // Unticking a volume shows the rest.
  Toggle(w, 0);
  EXPECT_FALSE(w->cbbDrive->GetItem(0)->Checked);
  EXPECT_EQ(w->cbbDrive->Text(), u"Local Hard Drives(/media/usb/ )");
  // With the last tick gone the box asks for a drive; a click on a row ticks that row again.
  Toggle(w, 1);
  EXPECT_EQ(w->cbbDrive->Text(), u"Please Select a Hard Drives");
  w->cbbDrive->OnItemClick(w->cbbDrive, w->cbbDrive->GetItem(0));
  EXPECT_TRUE(w->cbbDrive->GetItem(0)->Checked);
  EXPECT_FALSE(w->cbbDrive->GetItem(1)->Checked);
  // A click while another row is ticked changes no tick.
  w->cbbDrive->OnItemClick(w->cbbDrive, w->cbbDrive->GetItem(1));
  EXPECT_FALSE(w->cbbDrive->GetItem(1)->Checked);
  Close(w);
}

TEST_F(MainWindowBoxes, ThePlaceholderGivesWayToTheFocusAndComesBackWhenTheBoxIsEmpty) {
  TFrmRSMain* w = Open();
  w->Show();
  EXPECT_EQ(w->cbbkeyword->Text(), u"Input KeyWord");
  EXPECT_EQ(w->cbbkeyword->FontColorNormal, 0x808080u);
  EXPECT_FALSE(w->cbbkeyword->ExtraBtn());
  w->cbbkeyword->SetFocus();
  EXPECT_EQ(w->cbbkeyword->Text(), u"");
  EXPECT_EQ(w->cbbkeyword->FontColorNormal, 0u);
  // The focus leaves an empty box: the placeholder again.
  w->lstFile->SetFocus();
  EXPECT_EQ(w->cbbkeyword->Text(), u"Input KeyWord");
  // A typed word shows the clear button, which empties the box and gives the list the focus.
  ClickKeywordBox(w);
  hb_->Type(u"name1");
  hb_->KeyDown('1');
  hb_->KeyUp('1');
  EXPECT_EQ(w->cbbkeyword->Text(), u"name1");
  EXPECT_TRUE(w->cbbkeyword->ExtraBtn());
  w->cbbkeyword->OnExtraBtnClick(w->cbbkeyword);
  EXPECT_EQ(w->cbbkeyword->Text(), u"Input KeyWord");
  EXPECT_FALSE(w->cbbkeyword->ExtraBtn());
  EXPECT_TRUE(w->lstFile->Focused());
  Close(w);
}

TEST_F(MainWindowBoxes, EnterInTheKeywordBoxSearches) {
  TFrmRSMain* w = Open();
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->IndexThreadCount() == 0; }));
  ClickKeywordBox(w);
  hb_->Type(u"name1");
  hb_->KeyDown(win::VK_RETURN);
  hb_->KeyUp(win::VK_RETURN);
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  EXPECT_EQ(w->lstFile->GetCount(), 2);  // name1.dat on both ticked volumes
  Close(w);
}

// Ctrl+A in the keyword box selects the whole keyword, as the box's "Select All" does, so that
// what is typed next replaces it; Home and End take the caret to either end.
TEST_F(MainWindowBoxes, CtrlAInTheKeywordBoxSelectsTheWholeKeyword) {
  TFrmRSMain* w = Open();
  w->Show();
  ClickKeywordBox(w);
  hb_->Type(u"report");
  const auto key = [&](win::UINT vk) {
    hb_->KeyDown(vk);
    hb_->KeyUp(vk);
  };
  key(win::VK_HOME);
  hb_->Type(u"a");
  key(win::VK_END);
  hb_->Type(u"s");
  EXPECT_EQ(w->cbbkeyword->Text(), u"areports");
  key(win::VK_LEFT);
  hb_->KeyDown(win::VK_CONTROL);
  key('A');
  hb_->KeyUp(win::VK_CONTROL);
  EXPECT_EQ(w->cbbkeyword->GetSelText(), u"areports");
  EXPECT_EQ(w->cbbkeyword->Text(), u"areports");
  hb_->Type(u"x");
  EXPECT_EQ(w->cbbkeyword->Text(), u"x");
  Close(w);
}

// Without the English language file the program says so in a plain box, then ends with a
// failure status.
TEST_F(MainWindowBoxes, WithoutTheEnglishFileAPlainBoxSaysSoAndTheProgramFails) {
  std::filesystem::remove(dir_.Path("Languages/English.ini"));
  base::String shown;
  bool plain = false;
  After(10, [&] {
    for (win::HWND h : win::EnumWindows()) {
      auto* form = dynamic_cast<direct::TVellMessageForm*>(classlib::FindControl(h));
      if (!form || !form->Visible()) continue;
      auto* box = static_cast<direct::TVellMessageBox*>(form->Owner());
      shown = box->Text();
      // A plain box: opaque where the skin's body would be.
      plain = box->WorkBitmap()->Scanline(box->Layout().height / 2)[4 * 20 + 3] == 255;
      form->SetModalResult(1);
    }
  });
  TFrmRSMain* w = Open();
  EXPECT_EQ(shown, kLanguageLoadFailed);
  EXPECT_TRUE(plain);
  EXPECT_EQ(failed_, 1);
  Close(w);
}

// The file menu's Ctrl+C works from the result list as the menu shows it; in the keyword box
// the same key copies the box's text, never the files.
TEST_F(MainWindowBoxes, TheFileMenusShortcutsWorkFromTheListButNotInTheKeywordBox) {
  std::filesystem::create_directories(dir_.Path("vol"));
  dir_.Write("vol/report.txt", "x");
  const base::String vol = dir_.UPath("vol");
  more_volumes_ = [&](base::StringList& list) {
    TDiskObject* v = Volume(u"/elsewhere", true, 0);
    engine::TFileInfo* r = v->NewRecord();
    r->Name = v->MakeText(u"report.txt");
    r->Path = v->MakeText(vol + u"/");
    v->Items.push_back(r);
    list.Add(u"/elsewhere", v);
  };
  TFrmRSMain* w = Open({u"report"});
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  ASSERT_EQ(w->lstFile->GetCount(), 1);
  w->lstFile->GetItem(0)->Selected = true;
  w->lstFile->SetFocus();
  const auto ctrl_c = [&] {
    hb_->KeyDown(win::VK_CONTROL);
    hb_->KeyDown('C');
    hb_->KeyUp('C');
    hb_->KeyUp(win::VK_CONTROL);
  };
  ctrl_c();
  EXPECT_EQ(hb_->ClipboardData("text/uri-list"), "file://" + base::ToUtf8(vol) + "/report.txt\r\n");
  // In the keyword box the edit copies its selected text.
  ClickKeywordBox(w);
  hb_->KeyDown(win::VK_CONTROL);
  hb_->KeyDown('A');
  hb_->KeyUp('A');
  hb_->KeyUp(win::VK_CONTROL);
  ctrl_c();
  EXPECT_FALSE(hb_->ClipboardData("text/uri-list"));
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), "report");
  Close(w);
}

struct RefusalCase {
  const char* what;
  std::function<void(MainWindowBoxes&, TFrmRSMain*)> arrange;
  const char16_t* message;
};

TEST_F(MainWindowBoxes, ASearchThatCannotRunSaysWhy) {
  const RefusalCase cases[] = {
      {"no volume ticked",
       [](MainWindowBoxes& t, TFrmRSMain* w) {
         w->cbbkeyword->SetText(u"name1");
         t.Toggle(w, 0);
         t.Toggle(w, 1);
       },
       u"Please Select a Hard Drives"},
      {"the placeholder for a keyword", [](MainWindowBoxes&, TFrmRSMain*) {},
       u"You should to type a keyword to search."},
      {"ticks taken away behind the box's back",
       [](MainWindowBoxes&, TFrmRSMain* w) {
         w->cbbkeyword->SetText(u"name1");
         w->cbbDrive->GetItem(0)->Checked = false;
         w->cbbDrive->GetItem(1)->Checked = false;
       },
       u"You should to choose one or more drives for scan."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFrmRSMain* w = Open();
    w->Show();
    c.arrange(*this, w);
    EXPECT_EQ(SearchRefusal(w), c.message);
    EXPECT_FALSE(w->SearchHasFinished());
    Close(w);
  }
}

}  // namespace
}  // namespace vt::app
