/*
 * Fills the three popup menus and carries out their clicks. Handlers keep a pointer to the host,
 * not to its list or edit, and ask it for them at each click, so the host must outlive the menus.
 * Results of the open, copy, property and page actions go through TellActionFault, at once or by
 * way of TellLater's callback. Enabling goes by item position: the numbers in UpdateFileMenu and
 * UpdateEditMenu match the AddItem order, separators counted, so adding or moving an item means
 * renumbering them.
 */
#include "app/menus.h"

#include "app/general_routines.h"
#include "app/language.h"
#include "app/maker_pages.h"
#include "classlib/shortcut.h"
#include "platform/shell/spawn.h"

namespace vt::app {

namespace {

using skin::TVellMenuItem;
using skin::TVellPopupMenu;

// The companion help program, beside this one.
constexpr char16_t kCompanionProgram[] = u"VellTarvikHelp";

// An item captioned from section/name (a separator "-" is taken as it is).
TVellMenuItem* Item(base::StringView section, base::StringView name, base::StringView caption,
                    std::function<void()> action = {}, base::StringView shortcut = {}) {
  // Without an action OnClick stays unset, as for separators and the Languages item, which carries
  // a sub-menu. A shortcut is given as text, such as Ctrl+C, and parsed here.
  auto* item = new TVellMenuItem;
  item->Name = base::String(name);
  item->Caption = caption == u"-" ? base::String(caption) : ReadLangString(section, name, caption);
  if (!shortcut.empty()) item->SetShortCut(classlib::TextToShortCut(shortcut));
  if (action) item->OnClick = [action = std::move(action)](classlib::TObject*) { action(); };
  return item;
}

// Positions that UpdateFileMenu relies on: 0 and 1 open, 3 copies, 4 deletes, 5 shows properties,
// 7 to 9 change the selection, 11 and 12 copy text; 2, 6 and 10 are separators.
void AddFileItems(TVellPopupMenu& pmfile, IMenuHost& host) {
  const base::StringView t = u"Translation";
  IMenuHost* h = &host;
  auto list = [h]() -> IResultList& { return h->ResultList(); };
  auto tell = [h](const TActionResult& result) { TellActionFault(*h, result); };
  pmfile.AddItem(Item(t, u"pmopen", u"Open File",
                      [=] { tell(OpenSelectedFile(list(), h->WindowHandle(), TellLater(*h))); }));
  pmfile.AddItem(Item(t, u"pmopenfolder", u"Open Folder", [=] {
    tell(OpenContainingFolder(list(), h->WindowHandle(), TellLater(*h)));
  }));
  pmfile.AddItem(Item(t, u"fN1", u"-"));
  pmfile.AddItem(Item(
      t, u"pmcpfile", u"Copy File", [=] { tell(CopySelectedFiles(list())); }, u"Ctrl+C"));
  pmfile.AddItem(Item(
      t, u"pmdel", u"Delete File",
      [=] {
        const TDeleteOutcome outcome = DeleteSelectedFiles(list());
        // One run can do both: with three files selected, two trashed and one failed, the host
        // first hears that rows went, then shows the failure text.
        if (outcome.Trashed > 0) h->RowsDeleted();
        base::String failure = DeleteFailureText(outcome);
        if (!failure.empty()) h->ShowMessage(failure);
      },
      u"Del"));
  pmfile.AddItem(Item(t, u"pmatt", u"Property", [=] { tell(ShowSelectedProperties(list())); }));
  pmfile.AddItem(Item(t, u"fN2", u"-"));
  pmfile.AddItem(Item(t, u"pmSelectAll", u"Select All items", [=] { SelectAllRows(list()); }));
  pmfile.AddItem(Item(t, u"pmSelectNone", u"Select None", [=] { SelectNoRows(list()); }));
  pmfile.AddItem(
      Item(t, u"pmSelectInvert", u"Invert Selection", [=] { InvertRowSelection(list()); }));
  pmfile.AddItem(Item(t, u"fN2", u"-"));
  pmfile.AddItem(
      Item(t, u"pmcpfilename", u"Copy full name to ClipBoard", [=] { CopyFullNames(list()); }));
  pmfile.AddItem(
      Item(t, u"pmcppath", u"Copy full path to ClipBoard", [=] { CopyFullPaths(list()); }));
}

// An item that shows a setting by its check mark and sets it from the mark when clicked.
TVellMenuItem* SettingItem(base::StringView name, base::StringView caption, bool* setting) {
  TVellMenuItem* item = Item(u"Translation", name, caption);
  item->AutoCheck = true;
  item->SetChecked(*setting);
  // The handler copies the mark instead of flipping the bool, so it counts on AutoCheck having
  // turned the mark before OnClick runs. The pointer is kept, so the setting must outlive the
  // item.
  item->OnClick = [setting](classlib::TObject* sender) {
    *setting = static_cast<TVellMenuItem*>(sender)->Checked();
  };
  return item;
}

// Opens a page of the maker's in the user's browser; a failure, at once or once the opener has
// ended, is told in the host's message box.
void OpenPage(IMenuHost& host, const base::String& address) {
  TellActionFault(host, OpenURL(host.WindowHandle(), address, TellLater(host)));
}

// One radio item per language file, then "Translate to..".
TVellMenuItem* LanguageMenu(IMenuHost& host) {
  IMenuHost* h = &host;
  TVellMenuItem* menu = Item(u"Translation", u"pmLang", u"Languages");
  const base::StringList& names = host.Settings().LanguageNames();
  for (int i = 0; i < names.Count(); ++i) {
    base::String name = names[i];
    auto* item = new TVellMenuItem;
    item->Caption = name;
    item->AutoCheck = true;
    item->RadioItem = true;
    item->SetChecked(name == host.Settings().LanguageName);
    // Changing the language builds the menus again, this item included: nothing touches the
    // item once SetLanguage has begun.
    item->OnClick = [h, name](classlib::TObject*) {
      // Choosing the current language again ends here, sparing a rebuild of the menus.
      if (name == h->Settings().LanguageName) return;
      try {
        h->Settings().SetLanguage(name);
      } catch (const std::exception&) {
        // The language stays as it was.
      }
    };
    menu->AddItem(item);
  }
  auto* translate = new TVellMenuItem;
  translate->Caption = ReadLangString(u"Message", u"TranslateTo", u"Translate to..");
  translate->OnClick = [h](classlib::TObject*) { OpenPage(*h, TranslatePage()); };
  menu->AddItem(translate);
  return menu;
}

base::String NoCompanionText() {
  return ReadLangString(u"Message", u"NoCompanion",
                        u"TarvikHelp is not installed with this program, so it cannot be run.");
}

void AddSystemItems(TVellPopupMenu& pmsys, IMenuHost& host) {
  const base::StringView t = u"Translation";
  IMenuHost* h = &host;
  // Takes the page function itself, not its result, so the address is built at the click.
  auto page = [h](base::String (*address)()) { return [h, address] { OpenPage(*h, address()); }; };
  pmsys.AddItem(Item(t, u"pmHelp", u"Help Online", page(&HelpPage), u"F1"));
  pmsys.AddItem(Item(t, u"pmforum", u"Forum", page(&ForumPage)));
  pmsys.AddItem(Item(t, u"pmHome", u"Home Page", page(&HomePage)));
  pmsys.AddItem(Item(t, u"pmContact", u"Contact us", page(&ContactPage)));
  pmsys.AddItem(Item(t, u"N1", u"-"));
  pmsys.AddItem(Item(t, u"pmTarvikHelp", u"Run TarvikHelp", [h] {
    if (!RunCompanionHelp(h->Settings())) h->ShowMessage(NoCompanionText());
  }));
  pmsys.AddItem(Item(t, u"N2", u"-"));
  pmsys.AddItem(
      SettingItem(u"pmCheckNew", u"Checks for new version", &host.Settings().CheckNewVer));
  pmsys.AddItem(SettingItem(u"pmCheckMsg", u"Auto Check News", &host.Settings().GetNews));
  pmsys.AddItem(Item(t, u"N3", u"-"));
  pmsys.AddItem(LanguageMenu(host));
  TVellMenuItem* about = Item(t, u"pmAbout", u"About..", [h] { h->ShowAboutWindow(); });
  about->ImageIndex = 0;
  pmsys.AddItem(about);
}

void Enable(TVellPopupMenu& menu, std::initializer_list<int> items, bool enabled) {
  // A position for which GetItem gives null is passed over.
  for (int index : items)
    if (TVellMenuItem* item = menu.GetItem(index)) item->Enabled = enabled;
}

}  // namespace

void BuildMenus(TVellPopupMenu& pmfile, TVellPopupMenu& pmsys, IMenuHost& host) {
  // Emptying first lets this run again on a language change without doubling the items.
  pmfile.ClearItems();
  pmsys.ClearItems();
  AddFileItems(pmfile, host);
  AddSystemItems(pmsys, host);
  IMenuHost* h = &host;
  // Replaces the handler from an earlier build. The menu's address is captured, so the menu must
  // not move; the list is fetched anew at each opening.
  pmfile.OnPopup = [h, menu = &pmfile](classlib::TObject*) {
    UpdateFileMenu(*menu, h->ResultList());
  };
}

void BuildEditMenu(TVellPopupMenu& pmedit, IMenuHost& host) {
  pmedit.ClearItems();
  IMenuHost* h = &host;
  auto edit = [h]() -> IKeywordEdit& { return h->KeywordEdit(); };
  const base::StringView e = u"Edit";
  pmedit.AddItem(Item(e, u"pmcut", u"Cut", [=] { edit().CutToClipboard(); }));
  pmedit.AddItem(Item(e, u"pmcopy", u"Copy", [=] { edit().CopyToClipboard(); }));
  pmedit.AddItem(Item(e, u"pmpaste", u"Paste", [=] { edit().PasteFromClipboard(); }));
  pmedit.AddItem(Item(e, u"pmdelete", u"Delete", [=] { edit().ClearSelection(); }));
  pmedit.AddItem(Item(e, u"eN1", u"-"));
  pmedit.AddItem(Item(e, u"pmselectall", u"Select All", [=] { edit().SelectAll(); }));
  pmedit.OnPopup = [h, menu = &pmedit](classlib::TObject*) {
    UpdateEditMenu(*menu, h->KeywordEdit());
  };
}

void TellActionFault(IMenuHost& host, const TActionResult& result) {
  // An empty text means there is nothing to tell, so callers can pass each result on without
  // testing it for success.
  base::String text = ActionFaultText(result);
  if (!text.empty()) host.ShowMessage(text);
}

TLaterFault TellLater(IMenuHost& host) {
  // The weak reference is tested before h is used: an opener may end after the host is gone, and h
  // would then dangle. A shared reference held here would keep the test true even then.
  return [h = &host, alive = host.Alive()](const TActionResult& result) {
    if (!alive.expired()) TellActionFault(*h, result);
  };
}

void UpdateFileMenu(TVellPopupMenu& pmfile, const IResultList& list) {
  // With ten rows and two selected, positions 0, 1 and 5 are disabled while copy and delete stay
  // enabled. The second rule asks for rows, not for a selection, so copy and delete are also
  // enabled when nothing is selected.
  Enable(pmfile, {0, 1, 5}, list.SelectedCount() == 1);
  Enable(pmfile, {3, 4, 7, 8, 9, 11, 12}, list.Count() > 0);
}

void UpdateEditMenu(TVellPopupMenu& pmedit, const IKeywordEdit& edit) {
  Enable(pmedit, {0, 1, 3}, edit.HasSelectedText());
  // Position 4 is the separator, which no rule here touches.
  Enable(pmedit, {5}, !edit.TextEmpty());
  Enable(pmedit, {2}, true);
}

bool RunCompanionHelp(TProgramSettings& settings) {
  // Written before the launch is tried, so this step runs even when false is returned.
  settings.WriteFirstRun();
  // A missing desktop user and a failed launch both give false, and the menu shows the same text
  // for either.
  std::optional<shell::DesktopUser> user = shell::FindDesktopUser();
  if (!user) return false;
  // No separator is put between the two parts, so ProgramFolder must already end in one.
  std::string program = base::ToUtf8(settings.ProgramFolder() + kCompanionProgram);
  return shell::CurrentLauncher().Launch(shell::DesktopCommand(*user, {program}));
}

}  // namespace vt::app
