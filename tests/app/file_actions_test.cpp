#include "app/file_actions.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "app/language.h"
#include "base/dispatcher.h"
#include "base/temp_dir.h"
#include "fake_result_list.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"
#include "platform/win/win_fixture.h"
#include "trashing_launcher.h"

namespace vt::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeResultList;
using testing::Records;
using testing::TrashingLauncher;
using Row = FakeResultList::Row;

// Files and folders on disk, and records of them as a volume's index would hold them.
class FileActions : public win::testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    SetLanguageFilePath(u"");
    root_ = dir_.Path().string();
    fs::create_directories(dir_.Path() / "docs/sub");
    for (const char* name : {"docs/a.txt", "docs/b c.txt", "docs/sub/d.txt"}) dir_.Write(name, "x");
  }
  std::string P(const std::string& name) const { return root_ + "/" + name; }
  const engine::TFileInfo* File(const std::string& folder, const std::string& name) {
    return records_.File(P(folder), name);
  }
  const engine::TFileInfo* Folder(const std::string& name) { return records_.Folder(P(name)); }
  base::String U(const std::string& text) const { return base::FromUtf8(text); }

  test::TempDir dir_;
  std::string root_;
  Records records_;
};

// An item of a volume that is not mounted has no place to look at: its name is copied as its
// index gives it.
TEST_F(FileActions, CopiedNamesAndPathsFollowListOrderSkipWhatIsGoneAndKeepUnmountedNames) {
  FakeResultList list({
      {File("docs", "a.txt"), true},
      {File("docs", "missing.txt"), true},
      {Folder("docs/sub"), true},
      {File("docs", "b c.txt"), false},
      {records_.File("sdb1:/Photos", "x.jpg"), true},
      {nullptr, true},
      {File("docs/sub", "d.txt"), true},
  });
  EXPECT_EQ(
      SelectedItemPaths(list),
      (std::vector<base::String>{U(P("docs/a.txt")), U(P("docs/sub")), U(P("docs/sub/d.txt"))}));
  EXPECT_EQ(FullNamesText(list), U(P("docs/a.txt") + "\n" + P("docs/sub") + "/\n" +
                                   "sdb1:/Photos/x.jpg\n" + P("docs/sub/d.txt") + "\n"));
  // A file's folder with its delimiter (the missing file's folder is still there), a folder's
  // own path.
  EXPECT_EQ(FullPathsText(list), U(P("docs") + "/\n" + P("docs") + "/\n" + P("docs/sub") + "\n" +
                                   "sdb1:/Photos/\n" + P("docs/sub") + "/\n"));
}

// Many rows of one folder are looked at through one reading of the folder, with the same answers
// as one by one: what is gone stays out, whatever kind of entry the others are.
TEST_F(FileActions, ManyRowsOfOneFolderGiveTheSameNames) {
  fs::create_directories(dir_.Path() / "many/folder");
  fs::create_symlink(P("docs"), P("many/link to docs"));
  fs::create_symlink(P("many/nowhere"), P("many/broken link"));
  FakeResultList list;
  std::string names;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    if (i % 3 != 0) {  // every third is gone
      dir_.Write("many/" + name, "x");
      names += P("many/" + name) + "\n";
    }
    list.rows.push_back({File("many", name), true});
  }
  list.rows.push_back({Folder("many/folder"), true});
  list.rows.push_back({Folder("many/link to docs"), true});
  list.rows.push_back({File("many", "broken link"), true});
  list.rows.push_back({File("many", "folder"), true});  // a folder where the index had a file
  names += P("many/folder") + "/\n" + P("many/link to docs") + "/\n";
  EXPECT_EQ(FullNamesText(list), U(names));
  EXPECT_EQ(SelectedItemPaths(list).size(), 10u);
}

TEST_F(FileActions, CopyingFilesOffersTheListInEveryFormatAndTextReplacesItWhole) {
  const char* names[] = {"a b.txt", "r\xC3\xA9sum\xC3\xA9.txt", "#1.txt", "100%.txt"};
  FakeResultList list;
  for (const char* name : names) {
    dir_.Write(std::string("docs/") + name, "x");
    list.rows.push_back({File("docs", name), true});
  }
  ASSERT_EQ(CopySelectedFiles(list), TActionResult{});
  const std::string base = "file://" + root_ + "/docs/";
  const std::string uris[] = {base + "a%20b.txt", base + "r%C3%A9sum%C3%A9.txt", base + "%231.txt",
                              base + "100%25.txt"};
  // The temporary folder's own name needs no escaping.
  ASSERT_EQ(root_.find_first_not_of("/-_.~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789"),
            std::string::npos);
  EXPECT_EQ(hb_->ClipboardData("text/uri-list"),
            uris[0] + "\r\n" + uris[1] + "\r\n" + uris[2] + "\r\n" + uris[3] + "\r\n");
  EXPECT_EQ(hb_->ClipboardData("x-special/gnome-copied-files"),
            "copy\n" + uris[0] + "\n" + uris[1] + "\n" + uris[2] + "\n" + uris[3]);
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"),
            P("docs/a b.txt") + "\n" + P("docs/r\xC3\xA9sum\xC3\xA9.txt") + "\n" +
                P("docs/#1.txt") + "\n" + P("docs/100%.txt"));

  // Copying names afterwards leaves no file list behind for a paste to find.
  ASSERT_TRUE(CopyFullNames(list));
  ASSERT_EQ(hb_->ClipboardItems().size(), 1u);
  EXPECT_EQ(hb_->ClipboardItems()[0].mime, "text/plain;charset=utf-8");
  EXPECT_FALSE(hb_->ClipboardData("text/uri-list"));

  // Nothing collected: nothing is copied, the clipboard keeps what it held, and the user is told
  // that the file is no longer there.
  FakeResultList gone({{File("docs", "missing.txt"), true}, {File("docs", "a b.txt"), false}});
  EXPECT_EQ(CopySelectedFiles(gone),
            (TActionResult{TActionFault::kGone, U(P("docs/missing.txt"))}));
  EXPECT_FALSE(CopyFullNames(gone));
  EXPECT_EQ(hb_->ClipboardItems().size(), 1u);
  EXPECT_TRUE(CopyFullPaths(gone));
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), P("docs") + "/\n");
}

struct SelectionCase {
  const char* before;
  void (*action)(IResultList&);
  const char* after;
};

TEST_F(FileActions, SelectionCommandsChangeEveryRowInOneUpdate) {
  const SelectionCase cases[] = {
      {"101", &SelectAllRows, "111"},      {"101", &SelectNoRows, "000"},
      {"101", &InvertRowSelection, "010"}, {"", &SelectAllRows, ""},
      {"", &InvertRowSelection, ""},
  };
  for (const SelectionCase& c : cases) {
    FakeResultList list;
    for (const char* s = c.before; *s; ++s) list.rows.push_back({nullptr, *s == '1'});
    c.action(list);
    EXPECT_EQ(list.Selection(), c.after) << c.before;
    EXPECT_EQ(list.updates, *c.before ? 1 : 0) << c.before;
  }
}

// The program trashes as its own user; run as root, the test becomes nobody, whose items they
// are, in a child of its own.
TEST_F(FileActions, OnlyRowsWhoseItemsWereTrashedLeaveTheList) {
  auto trash = [this] {
    TrashingLauncher launcher;
    launcher.refuse = P("docs/b c.txt");
    FakeResultList list({
        {File("docs", "a.txt"), true},
        {File("docs/sub", "d.txt"), false},
        {File("docs", "b c.txt"), true},
        {Folder("docs/sub"), true},
        {records_.File("sdb1:/Photos", "x.jpg"), true},
        {File("docs", "missing.txt"), true},
    });
    TDeleteOutcome outcome = DeleteSelectedFiles(list);
    EXPECT_EQ(outcome,
              (TDeleteOutcome{2, 3, u"sdb1:/Photos/x.jpg", U(P("docs/missing.txt")), u""}));
    // The rows that stay keep their selection; the one that was not selected stays unselected.
    ASSERT_EQ(list.rows.size(), 4u);
    EXPECT_EQ(list.Selection(), "0111");
    EXPECT_EQ(list.rows[1].record->Name.View(), u"b c.txt");
    EXPECT_FALSE(fs::exists(P("docs/a.txt")));
    EXPECT_TRUE(fs::exists(P("docs/b c.txt")));
    // One batch, as the program's user, the last row first.
    ASSERT_EQ(launcher.commands.size(), 1u);
    EXPECT_EQ(launcher.commands[0].argv,
              (std::vector<std::string>{"gio", "trash", "--", P("docs/sub"), P("docs/b c.txt"),
                                        P("docs/a.txt")}));
    EXPECT_EQ(DeleteFailureText(outcome),
              u"3 of the selected items could not be moved to the recycle bin.\n"
              u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be moved to the "
              u"recycle bin.\n" +
                  U(P("docs/missing.txt")) + u" is no longer there.");
    EXPECT_EQ(DeleteFailureText(TDeleteOutcome{4, 0, u"", u"", u""}), u"");

    // When nothing goes, nothing changes; the system's reason is told with the count.
    launcher.refuse = P("docs/b c.txt");
    launcher.error = "gio: file://" + P("docs/b%20c.txt") +
                     ": Unable to find or create trash directory for " + P("docs/b c.txt") + "\n";
    FakeResultList stuck({{File("docs", "b c.txt"), true}, {nullptr, true}});
    const base::String reason =
        u"Unable to find or create trash directory for " + U(P("docs/b c.txt"));
    EXPECT_EQ(DeleteSelectedFiles(stuck), (TDeleteOutcome{0, 1, u"", u"", reason}));
    EXPECT_EQ(DeleteFailureText(TDeleteOutcome{0, 1, u"", u"", u""}),
              u"One of the selected items could not be moved to the recycle bin.");
    EXPECT_EQ(DeleteFailureText(TDeleteOutcome{0, 1, u"", u"", reason}),
              u"One of the selected items could not be moved to the recycle bin.\n"
              u"The system says: " +
                  reason);
    EXPECT_EQ(stuck.Selection(), "11");
    EXPECT_EQ(stuck.updates, 0);
  };
  if (::geteuid() != 0) return trash();
  (void)!::chown(dir_.Path().c_str(), 65534, 65534);
  for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
    (void)!::lchown(e.path().c_str(), 65534, 65534);
  EXPECT_EXIT(
      {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
          std::_Exit(2);
        trash();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

struct FaultCase {
  const char* name;
  TActionResult (*action)(const IResultList&);
  int selected;                       // the first selected row
  std::map<std::string, int> status;  // the launcher's answers
  TActionResult expected;
  const char16_t* text;  // what the user is told
};

// What cannot work says why: nothing opens or shows an item of a volume that is not mounted, and
// a file whose type no program takes is not opened; nothing is started for the first.
TEST_F(FileActions, ActionsThatCannotWorkSayWhy) {
  shell::testing::ScopedEnv env;
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  const base::String local = U(P("docs/b c.txt"));
  const base::String gone = U(P("docs/gone.txt"));
  const std::map<std::string, int> xdg_opens = {{"xdg-open", 0}};
  const FaultCase cases[] = {
      {"open an unmounted file",
       [](const IResultList& l) { return OpenSelectedFile(l, nullptr); },
       0,
       {},
       {TActionFault::kNotMountedToOpen, u"sdb1:/Photos/x.jpg"},
       u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be opened."},
      {"open an unmounted folder",
       [](const IResultList& l) { return OpenSelectedFile(l, nullptr); },
       1,
       {},
       {TActionFault::kNotMountedToOpen, u"sdb1:/Photos"},
       u"The volume of sdb1:/Photos is not mounted, so it cannot be opened."},
      {"show an unmounted file in its folder",
       [](const IResultList& l) { return OpenContainingFolder(l, nullptr); },
       0,
       {},
       {TActionFault::kNotMountedToShow, u"sdb1:/Photos/x.jpg"},
       u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be shown in the file "
       u"manager."},
      {"properties of an unmounted folder",
       [](const IResultList& l) { return ShowSelectedProperties(l); },
       1,
       {},
       {TActionFault::kNotMountedToShow, u"sdb1:/Photos"},
       u"The volume of sdb1:/Photos is not mounted, so it cannot be shown in the file manager."},
      {"copy unmounted files",
       [](const IResultList& l) { return CopySelectedFiles(l); },
       0,
       {},
       {TActionFault::kNotMountedToCopy, u"sdb1:/Photos/x.jpg"},
       u"The volume of sdb1:/Photos/x.jpg is not mounted: its name can be copied, not the item "
       u"itself."},
      {"open a file that is gone",
       [](const IResultList& l) { return OpenSelectedFile(l, nullptr); },
       3,
       {},
       {TActionFault::kGone, gone},
       nullptr},
      {"show a file that is gone in its folder",
       [](const IResultList& l) { return OpenContainingFolder(l, nullptr); },
       3,
       {},
       {TActionFault::kGone, gone},
       nullptr},
      {"copy a file that is gone",
       [](const IResultList& l) { return CopySelectedFiles(l); },
       3,
       {},
       {TActionFault::kGone, gone},
       nullptr},
      {"open a file xdg-open takes",
       [](const IResultList& l) { return OpenSelectedFile(l, nullptr); },
       2,
       xdg_opens,
       {},
       u""},
  };
  const std::vector<const engine::TFileInfo*> records = {
      records_.File("sdb1:/Photos", "x.jpg"), records_.Folder("sdb1:/Photos"),
      File("docs", "b c.txt"), File("docs", "gone.txt")};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell::testing::RecordingLauncher launcher;
    launcher.status = c.status;
    FakeResultList list;
    for (size_t i = 0; i < records.size(); ++i)
      list.rows.push_back({records[i], static_cast<int>(i) >= c.selected});
    EXPECT_EQ(c.action(list), c.expected);
    EXPECT_EQ(
        ActionFaultText(c.expected),
        c.text ? base::String(c.text) : base::String(c.expected.Item) + u" is no longer there.");
    if (c.selected != 2) {
      EXPECT_TRUE(launcher.commands.empty());
    }
  }
  // The mounted file of the selection was copied all the same.
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), P("docs/b c.txt"));
}

// What opens an item may say long after the call that nothing takes it (xdg-open took over five
// seconds on a loaded machine): the action returns at once, and the failure is told then, on the
// main thread; an open that went well tells nothing.
TEST_F(FileActions, AnOpenThatFailsLateIsToldWhenItEnds) {
  shell::testing::ScopedEnv env;
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  const struct {
    const char* name;
    TActionResult (*action)(const IResultList&, TLaterFault);
    const engine::TFileInfo* record;
    base::String item;  // what the failure names
  } cases[] = {
      {"open a file",
       [](const IResultList& l, TLaterFault t) { return OpenSelectedFile(l, nullptr, t); },
       File("docs", "b c.txt"), U(P("docs/b c.txt"))},
      {"open a folder",
       [](const IResultList& l, TLaterFault t) { return OpenSelectedFile(l, nullptr, t); },
       Folder("docs/sub"), U(P("docs/sub/"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int status : {4, 0}) {
      shell::testing::LateLauncher launcher;  // no bus answers, no gio: xdg-open is followed
      std::vector<TActionResult> told;
      FakeResultList list({{c.record, true}});
      EXPECT_EQ(c.action(list, [&](const TActionResult& r) { told.push_back(r); }),
                TActionResult{});
      ASSERT_EQ(launcher.ended.size(), 1u);
      EXPECT_EQ(launcher.commands.back().argv.front(), "xdg-open");
      base::Dispatcher::Main().ProcessMessages();
      EXPECT_TRUE(told.empty());
      std::thread([&] { launcher.ended[0](status); }).join();
      base::Dispatcher::Main().ProcessMessages();
      if (status == 0) {
        EXPECT_TRUE(told.empty());
      } else {
        EXPECT_EQ(told, (std::vector<TActionResult>{{TActionFault::kNoProgram, c.item}}));
        EXPECT_EQ(ActionFaultText(told.at(0)), u"No program is set up to open " + c.item + u".");
      }
    }
  }
}

// Showing an item asks the file manager, then `gio open` of its folder, and both answer at
// once: where neither shows it, that is told as soon as the action returns, not when a long
// opener ends. Property says so too, rather than nothing.
TEST_F(FileActions, AnItemThatNothingShowsIsToldAtOnce) {
  shell::testing::ScopedEnv env;
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  shell::testing::LateLauncher launcher;  // no bus answers, no gio; a followed opener never ends
  FakeResultList list({{File("docs", "b c.txt"), true}});
  std::vector<TActionResult> told;
  EXPECT_EQ(OpenContainingFolder(list, nullptr, [&](const TActionResult& r) { told.push_back(r); }),
            TActionResult{});
  EXPECT_TRUE(launcher.ended.empty());
  base::Dispatcher::Main().ProcessMessages();
  EXPECT_EQ(told, (std::vector<TActionResult>{{TActionFault::kNoProgram, U(P("docs/"))}}));
  const TActionResult properties = ShowSelectedProperties(list);
  EXPECT_EQ(properties, (TActionResult{TActionFault::kNoFileManager, U(P("docs/b c.txt"))}));
  EXPECT_EQ(ActionFaultText(properties),
            u"No file manager answers to show the properties of " + U(P("docs/b c.txt")) + u".");
}

// Root's own session starts no program for anyone, and says so rather than blaming the type.
TEST_F(FileActions, RootsOwnSessionSaysItOpensNothing) {
  if (::getuid() != 0) GTEST_SKIP() << "only root's own session has no desktop user";
  shell::testing::ScopedEnv env;
  for (const char* invoker : {"PKEXEC_UID", "SUDO_UID"}) env.Set(invoker, nullptr);
  shell::testing::RecordingLauncher launcher;
  FakeResultList list({{File("docs", "b c.txt"), true}});
  const TActionResult result = OpenSelectedFile(list, nullptr);
  EXPECT_EQ(result, (TActionResult{TActionFault::kRunsAsRoot, U(P("docs/b c.txt"))}));
  EXPECT_EQ(ActionFaultText(result), u"A program running as root opens nothing, so " +
                                         U(P("docs/b c.txt")) + u" is not opened.");
  EXPECT_TRUE(launcher.commands.empty());
}

struct ShellCase {
  const char* name;
  int selected;  // the first selected row
  void (*action)(const IResultList&);
  std::vector<std::string> argv_tail;  // the last arguments of the command started
};

TEST_F(FileActions, ShellActionsStartTheirCommandsAsTheDesktopUser) {
  shell::testing::ScopedEnv env;
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  const std::string file_uri = "file://" + root_ + "/docs/b%20c.txt";
  const std::string folder_uri = "file://" + root_ + "/docs/sub";
  const ShellCase cases[] = {
      {"open a file",
       0,
       [](const IResultList& l) { OpenSelectedFile(l, nullptr); },
       {"''", "'" + file_uri + "'", "{'ask': <true>}"}},
      {"open a folder",
       1,
       [](const IResultList& l) { OpenSelectedFile(l, nullptr); },
       {"xdg-open", P("docs/sub") + "/"}},
      {"show a file in its folder",
       0,
       [](const IResultList& l) { OpenContainingFolder(l, nullptr); },
       {"['" + file_uri + "']", "''"}},
      {"open a folder for its folder",
       1,
       [](const IResultList& l) { OpenContainingFolder(l, nullptr); },
       {"xdg-open", P("docs/sub") + "/"}},
      {"properties of a file",
       0,
       [](const IResultList& l) { ShowSelectedProperties(l); },
       {"['" + file_uri + "']", "''"}},
      {"properties of a folder",
       1,
       [](const IResultList& l) { ShowSelectedProperties(l); },
       {"['" + folder_uri + "']", "''"}},
      {"a missing file", 2, [](const IResultList& l) { OpenSelectedFile(l, nullptr); }, {}},
      {"a row without a record",
       3,
       [](const IResultList& l) { OpenContainingFolder(l, nullptr); },
       {}},
  };
  const std::vector<const engine::TFileInfo*> records = {
      File("docs", "b c.txt"), Folder("docs/sub"), File("docs", "gone.txt"), nullptr};
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell::testing::RecordingLauncher launcher;
    // Every bus call is answered.
    launcher.status = {{"org.freedesktop.portal.OpenURI.OpenURI", 0},
                       {"org.freedesktop.FileManager1.ShowItems", 0},
                       {"org.freedesktop.FileManager1.ShowItemProperties", 0}};
    FakeResultList list;
    for (size_t i = 0; i < records.size(); ++i)
      list.rows.push_back({records[i], static_cast<int>(i) >= c.selected});
    c.action(list);
    if (c.argv_tail.empty()) {
      EXPECT_TRUE(launcher.commands.empty());
      continue;
    }
    ASSERT_EQ(launcher.commands.size(), 1u);
    const shell::SpawnCommand& command = launcher.commands[0];
    ASSERT_GE(command.argv.size(), c.argv_tail.size());
    EXPECT_EQ(std::vector<std::string>(command.argv.end() - c.argv_tail.size(), command.argv.end()),
              c.argv_tail);
    if (::getuid() == 0) {
      ASSERT_TRUE(command.as);
      EXPECT_EQ(command.as->uid, 65534u);
      EXPECT_EQ(command.as->gid, 65534u);
    } else {
      EXPECT_FALSE(command.as);
    }
  }
}

}  // namespace
}  // namespace vt::app
