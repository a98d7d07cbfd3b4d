/*
 * Checks the file, system and keyword edit menus: their texts and shortcuts, which items are
 * enabled, and what a click does. The fixture is itself the menus' host, so a click acts on the
 * fakes and recorders it hands out, and the tests read the outcome there. A language change runs
 * the settings' hook, which builds all three menus again; items are therefore looked up by name
 * after it. Enabling is worked out in OnPopup, which a test has to call before it reads the
 * enabled flags.
 */
#include "app/menus.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/language.h"
#include "app/maker_pages.h"
#include "base/ini_file.h"
#include "base/mem_ini_file.h"
#include "base/temp_dir.h"
#include "classlib/classlib_fixture.h"
#include "classlib/shortcut.h"
#include "fake_result_list.h"
#include "platform/shell/recording_launcher.h"
#include "platform/shell/shell_env.h"
#include "recording_services.h"
#include "services/server_addresses.h"

namespace vt::app {
namespace {

namespace fs = std::filesystem;
using skin::TVellMenuItem;
using skin::TVellPopupMenu;
using testing::FakeResultList;
using testing::Records;

// The environment variable wins over the path compiled in, so the tests can run against a source
// tree that lies elsewhere.
fs::path SourceLanguages() {
  const char* dir = std::getenv("VT_SOURCE_DIR");
  return (dir ? fs::path(dir) : fs::path(VT_SOURCE_DIR_FALLBACK)) / "resources" / "Languages";
}

// Stands in for the keyword box. A test sets the two flags that the menu asks about, and each
// command adds a word to done, so both the commands and their order can be compared.
class FakeEdit : public IKeywordEdit {
 public:
  bool HasSelectedText() const override { return selected; }
  bool TextEmpty() const override { return empty; }
  void CutToClipboard() override { done.push_back("cut"); }
  void CopyToClipboard() override { done.push_back("copy"); }
  void PasteFromClipboard() override { done.push_back("paste"); }
  void ClearSelection() override { done.push_back("delete"); }
  void SelectAll() override { done.push_back("select all"); }
  bool selected = false;
  bool empty = true;
  std::vector<std::string> done;
};

// The main window as the menus see it: a program folder holding the shipped language files,
// its settings, a result list and a keyword box. Every language application builds the menus
// again, as the main window's does.
class Menus : public classlib::testing::ClasslibTest, public IMenuHost {
 protected:
  // The order matters: the language files must be in the program folder before they are listed,
  // and the three menus must exist before SetLanguage, because the hook it runs dereferences them.
  void SetUp() override {
    ClasslibTest::SetUp();
    fs::copy(SourceLanguages(), dir_.Path() / "Languages");
    TProgramSettings::Hooks hooks;
    hooks.apply_language = [this] {
      ++applied_;
      BuildMenus(*pmfile_, *pmsys_, *this);
      BuildEditMenu(*pmedit_, *this);
    };
    // FAIL only records the failure and leaves the lambda, so SetUp goes on after it.
    hooks.fatal = [](const base::String&) { FAIL() << "no language"; };
    settings_ = std::make_unique<TProgramSettings>(dir_.Path().u16string() + u"/", services_,
                                                   std::move(hooks));
    settings_->ListLanguageFiles();
    owner_ = ShownForm(100, 100, 400, 300);
    pmfile_ = new TVellPopupMenu(owner_);
    pmsys_ = new TVellPopupMenu(owner_);
    pmedit_ = new TVellPopupMenu(owner_);
    settings_->SetLanguage(u"English");
    // Setting English above has already run the hook; from zero, applied_ counts only the changes
    // a test makes itself.
    applied_ = 0;
  }
  void TearDown() override {
    // The path is set through a free function and so outlives the fixture. It is cleared here so
    // that the next test does not start with a path into this test's temporary folder.
    SetLanguageFilePath(u"");
    ClasslibTest::TearDown();
  }

  IResultList& ResultList() override { return list_; }
  IKeywordEdit& KeywordEdit() override { return edit_; }
  TProgramSettings& Settings() override { return *settings_; }
  win::HWND WindowHandle() override { return owner_->Handle(); }
  void ShowMessage(const base::String& text) override { messages_.push_back(text); }
  void ShowAboutWindow() override { ++about_; }

  // One flag per item in menu order, separators included, so the expected vectors need an entry
  // for each separator too.
  static std::vector<bool> Enabled(const TVellPopupMenu& menu) {
    std::vector<bool> out;
    for (int i = 0; i < menu.GetCount(); ++i) out.push_back(menu.GetItem(i)->Enabled);
    return out;
  }
  // Looks at the top level only, not into submenus, and returns the first match: of the two
  // separators named fN2 it would find the upper one. An unknown name gives null, which the
  // callers do not check for.
  static TVellMenuItem* Named(const TVellPopupMenu& menu, base::StringView name) {
    for (int i = 0; i < menu.GetCount(); ++i)
      if (menu.GetItem(i)->Name == name) return menu.GetItem(i);
    return nullptr;
  }

  test::TempDir dir_;
  testing::RecordingServices services_;
  std::unique_ptr<TProgramSettings> settings_;
  classlib::TForm* owner_ = nullptr;
  TVellPopupMenu* pmfile_ = nullptr;
  TVellPopupMenu* pmsys_ = nullptr;
  TVellPopupMenu* pmedit_ = nullptr;
  FakeResultList list_;
  FakeEdit edit_;
  std::vector<base::String> messages_;
  // Language applications since SetUp ended. Building the menus directly does not count.
  int applied_ = 0;
  int about_ = 0;
};

// One expected menu row. The name is both the item's Name and its key in the given section of the
// language file; a null section marks a separator, whose caption is "-" in each language.
struct ExpectedItem {
  const char16_t* section;
  const char16_t* name;
  const char16_t* english;
  const char16_t* shortcut;
};

// Compared by position, which is why the name fN2 can stand here twice.
const ExpectedItem kFileItems[] = {
    {u"Translation", u"pmopen", u"Open File", u""},
    {u"Translation", u"pmopenfolder", u"Open Folder", u""},
    {nullptr, u"fN1", u"-", u""},
    {u"Translation", u"pmcpfile", u"Copy File", u"Ctrl+C"},
    {u"Translation", u"pmdel", u"Delete File", u"Del"},
    {u"Translation", u"pmatt", u"Property", u""},
    {nullptr, u"fN2", u"-", u""},
    {u"Translation", u"pmSelectAll", u"Select All items", u""},
    {u"Translation", u"pmSelectNone", u"Select None", u""},
    {u"Translation", u"pmSelectInvert", u"Invert Selection", u""},
    {nullptr, u"fN2", u"-", u""},
    {u"Translation", u"pmcpfilename", u"Copy full name to ClipBoard", u""},
    {u"Translation", u"pmcppath", u"Copy full path to ClipBoard", u""},
};
const ExpectedItem kSystemItems[] = {
    {u"Translation", u"pmHelp", u"Help Online", u"F1"},
    {u"Translation", u"pmforum", u"Forum", u""},
    {u"Translation", u"pmHome", u"Home Page", u""},
    {u"Translation", u"pmContact", u"Contact us", u""},
    {nullptr, u"N1", u"-", u""},
    {u"Translation", u"pmTarvikHelp", u"Run TarvikHelp", u""},
    {nullptr, u"N2", u"-", u""},
    {u"Translation", u"pmCheckNew", u"Checks for new version", u""},
    {u"Translation", u"pmCheckMsg", u"Auto Check News", u""},
    {nullptr, u"N3", u"-", u""},
    {u"Translation", u"pmLang", u"Languages", u""},
    {u"Translation", u"pmAbout", u"About..", u""},
};
const ExpectedItem kEditItems[] = {
    {u"Edit", u"pmcut", u"Cut", u""},     {u"Edit", u"pmcopy", u"Copy", u""},
    {u"Edit", u"pmpaste", u"Paste", u""}, {u"Edit", u"pmdelete", u"Delete", u""},
    {nullptr, u"eN1", u"-", u""},         {u"Edit", u"pmselectall", u"Select All", u""},
};

// N comes from the table, so an item added to a menu fails the count until the table has it as
// well. That ASSERT leaves only this function; the calling test goes on with its next menu.
template <size_t N>
void ExpectItems(const TVellPopupMenu& menu, const ExpectedItem (&expected)[N],
                 const base::MemIniFile& language, bool english) {
  ASSERT_EQ(menu.GetCount(), static_cast<int>(N));
  for (size_t i = 0; i < N; ++i) {
    const ExpectedItem& want = expected[i];
    const TVellMenuItem* item = menu.GetItem(static_cast<int>(i));
    SCOPED_TRACE(base::ToUtf8(want.name));
    EXPECT_EQ(item->Name, want.name);
    // A key the language file lacks reads as "?", so a missing text shows up as a mismatch instead
    // of passing as an empty caption.
    base::String caption =
        want.section ? language.ReadString(want.section, want.name, u"?") : base::String(u"-");
    EXPECT_EQ(item->Caption, caption);
    // For other languages the file is the only measure. English is also held against the literal
    // texts, so a wrong text in the file itself is noticed.
    if (english) {
      EXPECT_EQ(item->Caption, want.english);
    }
    EXPECT_EQ(item->ShortCut(), classlib::TextToShortCut(want.shortcut));
  }
}

TEST_F(Menus, BuildInEveryLanguageWithTheLanguagesTexts) {
  const base::StringList& names = settings_->LanguageNames();
  ASSERT_EQ(names.Count(), 3);
  for (int i = 0; i < names.Count(); ++i) {
    base::String name = names[i];
    SCOPED_TRACE(base::ToUtf8(name));
    settings_->SetLanguage(name);
    // Reads the language file directly instead of asking the settings, so the expected texts do
    // not come through the code under test.
    base::MemIniFile language(dir_.UPath("Languages/" + base::ToUtf8(name) + ".ini"));
    ExpectItems(*pmfile_, kFileItems, language, name == u"English");
    ExpectItems(*pmsys_, kSystemItems, language, name == u"English");
    ExpectItems(*pmedit_, kEditItems, language, name == u"English");
    // One radio item per language, the current one checked, then "Translate to..".
    TVellMenuItem* lang = Named(*pmsys_, u"pmLang");
    ASSERT_EQ(lang->GetCount(), names.Count() + 1);
    for (int k = 0; k < names.Count(); ++k) {
      EXPECT_EQ(lang->GetItem(k)->Caption, names[k]);
      EXPECT_TRUE(lang->GetItem(k)->RadioItem && lang->GetItem(k)->AutoCheck);
      EXPECT_EQ(lang->GetItem(k)->Checked(), k == i);
    }
    EXPECT_EQ(lang->GetItem(names.Count())->Caption,
              language.ReadString(u"Message", u"TranslateTo", u"?"));
    EXPECT_EQ(Named(*pmsys_, u"pmAbout")->ImageIndex, 0);
  }
}

// The flags follow the file menu's thirteen positions.
struct FileMenuCase {
  const char* rows;  // one character per row: '1' selected, '0' not
  std::vector<bool> enabled;
};

// Opening, showing the folder and properties need exactly one selected row: "010" enables them,
// "0110" does not. Copy and delete need only a row in the list, selected or not, so "000" has them
// enabled. The empty list leaves just the separators enabled. One menu serves all cases, so
// OnPopup must also switch items back on that an earlier case had switched off.
TEST_F(Menus, FileMenuEnablingFollowsTheRowsAndTheSelection) {
  const bool T = true, F = false;
  const FileMenuCase cases[] = {
      // open, folder, -, copy, delete, property, -, all, none, invert, -, name, path
      {"", {F, F, T, F, F, F, T, F, F, F, T, F, F}},
      {"000", {F, F, T, T, T, F, T, T, T, T, T, T, T}},
      {"010", {T, T, T, T, T, T, T, T, T, T, T, T, T}},
      {"0110", {F, F, T, T, T, F, T, T, T, T, T, T, T}},
      {"1", {T, T, T, T, T, T, T, T, T, T, T, T, T}},
  };
  for (const FileMenuCase& c : cases) {
    list_.rows.clear();
    // The rows carry null records, so the enabling has to come from the row count and the
    // selection alone.
    for (const char* s = c.rows; *s; ++s) list_.rows.push_back({nullptr, *s == '1'});
    pmfile_->OnPopup(pmfile_);
    EXPECT_EQ(Enabled(*pmfile_), c.enabled) << c.rows;
  }
}

// Cut, copy and delete follow the selection, Select All follows the text, and paste stays enabled
// in all three cases.
TEST_F(Menus, EditMenuEnablingFollowsTheSelectionAndTheText) {
  const bool T = true, F = false;
  struct Case {
    bool selected, empty;
    std::vector<bool> enabled;  // cut, copy, paste, delete, -, select all
  } cases[] = {
      {F, T, {F, F, T, F, T, F}},
      {F, F, {F, F, T, F, T, T}},
      {T, F, {T, T, T, T, T, T}},
  };
  for (const Case& c : cases) {
    edit_.selected = c.selected;
    edit_.empty = c.empty;
    pmedit_->OnPopup(pmedit_);
    EXPECT_EQ(Enabled(*pmedit_), c.enabled) << c.selected << c.empty;
  }
  // The last case has left every item enabled. Index 4 is the separator and is passed over, so
  // five clicks give five commands.
  for (int i : {0, 1, 2, 3, 5}) pmedit_->ClickItem(pmedit_->GetItem(i));
  EXPECT_EQ(edit_.done, (std::vector<std::string>{"cut", "copy", "paste", "delete", "select all"}));
}

TEST_F(Menus, MainMenuSetsTheSettingsAndChangesTheLanguage) {
  settings_->CheckNewVer = true;
  settings_->GetNews = false;
  // SetUp built the menus before the two settings were changed; they are built again so that the
  // check marks start from the new values. Each click then has to turn its setting round.
  BuildMenus(*pmfile_, *pmsys_, *this);
  EXPECT_TRUE(Named(*pmsys_, u"pmCheckNew")->Checked());
  EXPECT_FALSE(Named(*pmsys_, u"pmCheckMsg")->Checked());
  pmsys_->ClickItem(Named(*pmsys_, u"pmCheckNew"));
  pmsys_->ClickItem(Named(*pmsys_, u"pmCheckMsg"));
  EXPECT_FALSE(settings_->CheckNewVer);
  EXPECT_TRUE(settings_->GetNews);

  // The current language is not loaded again; another one is, and the menus follow it.
  TVellMenuItem* lang = Named(*pmsys_, u"pmLang");
  pmsys_->ClickItem(lang->GetItem(1));  // English
  // English is the current language since SetUp, so choosing it must not run the hook.
  EXPECT_EQ(applied_, 0);
  pmsys_->ClickItem(Named(*pmsys_, u"pmLang")->GetItem(2));  // German
  EXPECT_EQ(applied_, 1);
  EXPECT_EQ(settings_->LanguageName, u"German");
  // The hook has built the menus again, so the items are fetched anew and not through lang, which
  // was taken from the earlier build.
  EXPECT_EQ(Named(*pmsys_, u"pmAbout")->Caption, u"Über..");
  EXPECT_TRUE(Named(*pmsys_, u"pmLang")->GetItem(2)->Checked());
  EXPECT_FALSE(Named(*pmsys_, u"pmLang")->GetItem(1)->Checked());

  pmsys_->ClickItem(Named(*pmsys_, u"pmAbout"));
  EXPECT_EQ(about_, 1);
}

TEST_F(Menus, MainMenuLinksOpenTheMakersPagesForTheDesktopUser) {
  shell::testing::ScopedEnv env;
  // pkexec puts the calling user's id into this variable. When the tests run as root it has to be
  // set, so that there is a desktop user to open the pages for.
  if (::getuid() == 0) env.Set("PKEXEC_UID", "65534");
  shell::testing::RecordingLauncher launcher;
  for (const char16_t* name : {u"pmHelp", u"pmforum", u"pmHome", u"pmContact"})
    pmsys_->ClickItem(Named(*pmsys_, name));
  TVellMenuItem* lang = Named(*pmsys_, u"pmLang");
  // "Translate to.." comes after the languages, so it is the submenu's last item however many
  // languages there are.
  pmsys_->ClickItem(lang->GetItem(lang->GetCount() - 1));
  std::vector<std::string> opened;
  // Only the last argument, the page's address, is compared; which program gets it is left open.
  for (const shell::SpawnCommand& c : launcher.commands) opened.push_back(c.argv.back());
  EXPECT_EQ(opened, (std::vector<std::string>{base::ToUtf8(HelpPage()), base::ToUtf8(ForumPage()),
                                              base::ToUtf8(HomePage()), base::ToUtf8(ContactPage()),
                                              base::ToUtf8(TranslatePage())}));
  EXPECT_EQ(HomePage(), services::UpdateServerUrl(u"/"));
}

TEST_F(Menus, TheCompanionProgramIsNotInstalledSoItsFirstRunIsMarkedAndTheUserTold) {
  // The flag starts false both in the file and in memory, so the checks below show that the click
  // changed both.
  base::IniFile(dir_.UPath("config.ini")).WriteBool(u"Settings", u"FirstRun", false);
  settings_->FirstRun = false;
  pmsys_->ClickItem(Named(*pmsys_, u"pmTarvikHelp"));
  EXPECT_TRUE(settings_->FirstRun);
  // The default is false, so a key that was never written fails here as well.
  EXPECT_TRUE(base::IniFile(dir_.UPath("config.ini")).ReadBool(u"Settings", u"FirstRun", false));
  EXPECT_EQ(messages_, std::vector<base::String>{
                           u"TarvikHelp is not installed with this program, so it cannot be run."});
  EXPECT_FALSE(RunCompanionHelp(*settings_));
}

// The file menu's actions tell the host why they could not work; one that worked says nothing.
TEST_F(Menus, FileActionsThatCannotWorkShowWhy) {
  Records records;
  // The record's folder begins with a volume name instead of a mount point, which is what makes
  // the actions refuse it.
  list_.rows = {{records.File("sdb1:/Photos", "x.jpg"), true}};
  for (const char16_t* name : {u"pmopen", u"pmopenfolder", u"pmatt", u"pmcpfile"})
    pmfile_->ClickItem(Named(*pmfile_, name));
  EXPECT_EQ(messages_,
            (std::vector<base::String>{
                u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be opened.",
                u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be shown in the "
                u"file manager.",
                u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be shown in the "
                u"file manager.",
                u"The volume of sdb1:/Photos/x.jpg is not mounted: its name can be copied, not "
                u"the item itself."}));
  // Cleared so that the next check sees only what copying the name reports. That needs the path's
  // text alone and works without a mounted volume; the clipboard gets the full name with a line
  // break after it.
  messages_.clear();
  pmfile_->ClickItem(Named(*pmfile_, u"pmcpfilename"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(hb_->ClipboardData("text/plain;charset=utf-8"), "sdb1:/Photos/x.jpg\n");
}

TEST_F(Menus, DeleteShowsWhatCouldNotBeTrashed) {
  Records records;
  list_.rows = {{records.File("sdb1:/Photos", "x.jpg"), true}};
  pmfile_->ClickItem(Named(*pmfile_, u"pmdel"));
  // An ASSERT, because the next check reads the first message. One message carries both the
  // summary line and the reason for the item.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            u"One of the selected items could not be moved to the recycle bin.\n"
            u"The volume of sdb1:/Photos/x.jpg is not mounted, so it cannot be moved to the "
            u"recycle bin.");
  // What could not be trashed keeps its row in the list.
  EXPECT_EQ(list_.rows.size(), 1u);
}

}  // namespace
}  // namespace vt::app
