// The result list's file actions as the main window runs them: what the status line counts after
// Delete File, and what the window says of an action that cannot work.
#include <grp.h>
#include <unistd.h>

#include "main_window_fixture.h"
#include "platform/shell/shell_env.h"
#include "trashing_launcher.h"

namespace vt::app {
namespace {

class MainWindowActions : public MainWindowTest {
 protected:
  // A ticked volume at `drive` whose records are name0.txt, name1.dat and name2.txt.
  void AddVolume(const base::String& drive) {
    drive_ = drive;
    more_volumes_ = [this](base::StringList& list) {
      list.Add(drive_, Volume(drive_.c_str(), true, 3));
    };
  }
  // Selects the rows whose records lie on AddVolume's volume.
  int SelectOwnRows(TFrmRSMain* w) {
    int selected = 0;
    for (int i = 0; i < w->lstFile->GetCount(); ++i) {
      const engine::TFileInfo* r = w->ResultList().Record(i);
      w->lstFile->GetItem(i)->Selected = r && r->Path.View().starts_with(drive_);
      selected += w->lstFile->GetItem(i)->Selected;
    }
    return selected;
  }
  // Runs `click`, which shows the window's message box, and answers it; the box's text.
  base::String MessageOf(TFrmRSMain* w, const std::function<void()>& click) {
    auto text = std::make_shared<base::String>();
    After(10, [w, text, hb = hb_] {
      if (w->wmsg1->Form() && w->wmsg1->Form()->Visible()) *text = w->wmsg1->Text();
      hb->KeyDown(win::VK_ESCAPE);
      hb->KeyUp(win::VK_ESCAPE);
    });
    click();
    return *text;
  }
  static bool MessageShown(TFrmRSMain* w) {
    return w->wmsg1->Form() && w->wmsg1->Form()->Visible();
  }

  base::String drive_;
};

// Trashing is the files' owner's: run as root, the test becomes nobody, whose files they are,
// in a child of its own.
TEST_F(MainWindowActions, AfterDeleteFileTheStatusCountsTheRowsLeft) {
  const std::string files = dir_.Path("files");
  std::filesystem::create_directories(files);
  for (const char* name : {"name0.txt", "name1.dat", "name2.txt"})
    dir_.Write(std::string("files/") + name, "x");
  AddVolume(base::FromUtf8(files));
  auto run = [this] {
    testing::TrashingLauncher launcher;
    TFrmRSMain* w = Open({u"txt"});
    w->Show();
    ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
    ASSERT_EQ(w->lblinfo->GetText(), u"The search has been finished. 7 files/folders found. ");
    ASSERT_EQ(SelectOwnRows(w), 2);
    w->pmfile->ClickItem(w->pmfile->GetItem(4));  // Delete File
    EXPECT_EQ(w->lstFile->GetCount(), 5);
    EXPECT_EQ(w->lblinfo->GetText(), u"The search has been finished. 5 files/folders found. ");
    Close(w);
  };
  if (::geteuid() != 0) return run();
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path()))
    (void)!::lchown(e.path().c_str(), 65534, 65534);
  (void)!::chown(dir_.Path().c_str(), 65534, 65534);
  EXPECT_EXIT(
      {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
          std::_Exit(2);
        run();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A double click on a row of a volume that is not mounted, and the file menu's copy of it.
TEST_F(MainWindowActions, ARowOfAVolumeThatIsNotMountedSaysWhyItCannotBeOpened) {
  AddVolume(u"sdb1:");
  TFrmRSMain* w = Open({u"name1"});
  w->Show();
  ASSERT_TRUE(Pump([&] { return w->SearchHasFinished(); }));
  ASSERT_EQ(SelectOwnRows(w), 1);
  EXPECT_EQ(MessageOf(w, [&] { w->lstFile->OnItemDbClick(w->lstFile, nullptr); }),
            u"The volume of sdb1:/name1.dat is not mounted, so it cannot be opened.");
  w->pmfile->ClickItem(w->pmfile->GetItem(11));  // Copy full name
  EXPECT_FALSE(MessageShown(w));
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), "sdb1:/name1.dat\n");
  Close(w);
}

}  // namespace
}  // namespace vt::app
