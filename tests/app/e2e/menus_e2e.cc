// The main window's menus and file actions end to end on the GTK backend under a private Xvfb,
// with the program's menu skin and language files: the result list's menu and the main menu
// pop up, their items are clicked with the pointer, the copied file list and texts are read
// back by another X client (xclip) exactly as offered, every copy replaces what the clipboard
// held, and choosing a language builds the menus again in it. Exits non-zero on the first
// failed check. VT_MENUS_SCREENSHOT=<folder> saves the screen with each menu open.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../fake_result_list.h"
#include "../recording_services.h"
#include "app/language.h"
#include "app/menus.h"
#include "classlib/application.h"
#include "classlib/form_loader.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/menu_skin_form.h"
#include "ui/skin/skin_classes.h"
// X11 last: its macros (None, KeyPress...) would break the headers above.
#include "support/save_screen.h"
#include "support/xvfb.h"
// clang-format off
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace vt;
using app::testing::FakeResultList;
using app::testing::Records;
using skin::TVellMenuItem;
using skin::TVellPopupMenu;
using test::PumpUntil;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// What `xclip -o` prints for `target`, run while this program's loop serves the clipboard;
// none when xclip fails (the clipboard offers no such target).
std::optional<std::string> ReadClipboard(const std::string& target) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(out[0]);
    ::execlp("xclip", "xclip", "-o", "-selection", "clipboard", "-t", target.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  auto drain = [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  };
  int status = 0;
  bool ended = PumpUntil([&] {
    drain();
    return ::waitpid(pid, &status, WNOHANG) == pid;
  });
  drain();
  ::close(out[0]);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The program's three menus in the menu skin, on one form.
std::string MenusForm() {
  std::string skin = skin::test::kMenuSkinForm;
  skin.erase(skin.find("    OnMenuClose = MenuClose\n"), 28);
  const size_t begin = skin.find("  object pmMenu");
  const size_t end = skin.rfind("end\n", skin.size() - 5) + 4;
  const std::string block = skin.substr(begin, end - begin);
  std::string form = "object FrmMenus: TForm\n";
  for (const char* name : {"pmfile", "pmsys", "pmedit"}) {
    std::string copy = block;
    copy.replace(copy.find("pmMenu"), 6, name);
    form += copy;
  }
  return form + "end\n";
}

void Pointer(Display* x, int px, int py) {
  XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
  XFlush(x);
  PumpUntil([] { return false; }, 60);
}

void Click(Display* x, int px, int py) {
  Pointer(x, px, py);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

// A click on the owner form activates the program, as the click that opens a menu does.
bool ActivateOwner(Display* x, classlib::TForm& owner) {
  Click(x, 300, 420);
  PumpUntil([&] { return win::GetActiveWindow() == owner.Handle(); });
  PumpUntil([] { return false; }, 300);
  return PumpUntil([&] { return win::GetActiveWindow() == owner.Handle(); });
}

// The middle of an item of a shown level, on the screen.
std::pair<int, int> On(const TVellPopupMenu& menu, int level, const TVellMenuItem* item) {
  win::RECT r{};
  win::GetWindowRect(menu.Level(level).Form->Handle(), &r);
  return {r.left + (item->Bounds.left + item->Bounds.right) / 2,
          r.top + (item->Bounds.top + item->Bounds.bottom) / 2};
}

TVellMenuItem* Named(const TVellPopupMenu& menu, std::u16string_view name) {
  for (int i = 0; i < menu.GetCount(); ++i)
    if (menu.GetItem(i)->Name == name) return menu.GetItem(i);
  return nullptr;
}

class Host : public app::IMenuHost {
 public:
  Host(FakeResultList& list, app::TProgramSettings& settings, classlib::TForm& form)
      : list_(list), settings_(settings), form_(form) {}
  app::IResultList& ResultList() override { return list_; }
  app::IKeywordEdit& KeywordEdit() override { return edit_; }
  app::TProgramSettings& Settings() override { return settings_; }
  win::HWND WindowHandle() override { return form_.Handle(); }
  void ShowMessage(const base::String& text) override { messages.push_back(text); }
  void ShowAboutWindow() override {}
  std::vector<base::String> messages;

 private:
  class NoEdit : public app::IKeywordEdit {
    bool HasSelectedText() const override { return false; }
    bool TextEmpty() const override { return true; }
    void CutToClipboard() override {}
    void CopyToClipboard() override {}
    void PasteFromClipboard() override {}
    void ClearSelection() override {}
    void SelectAll() override {}
  } edit_;
  FakeResultList& list_;
  app::TProgramSettings& settings_;
  classlib::TForm& form_;
};

void Screenshot(Display* x, const char* name) {
  const char* dir = std::getenv("VT_MENUS_SCREENSHOT");
  if (!dir) return;
  PumpUntil([] { return false; }, 300);
  test::SaveScreen(x, (std::string(dir) + "/" + name).c_str());
}

// Pops `menu` up at (40, 30), clicks the item named `name` with the pointer and waits for the
// menu to close.
bool PopUp(Display* x, classlib::TForm& owner, TVellPopupMenu& menu) {
  Check(ActivateOwner(x, owner), "the owner is active");
  menu.Popup(40, 30);
  bool shown = PumpUntil([&] { return menu.Shown() && menu.Level(1).Form; });
  Check(shown, "menu pops up");
  PumpUntil([] { return false; }, 100);
  return shown;
}

void ClickItem(Display* x, classlib::TForm& owner, TVellPopupMenu& menu, std::u16string_view name,
               const char* shot = nullptr) {
  if (!PopUp(x, owner, menu)) return;
  if (shot) Screenshot(x, shot);
  TVellMenuItem* item = Named(menu, name);
  auto [px, py] = On(menu, 1, item);
  Click(x, px, py);
  Check(PumpUntil([&] { return !menu.Shown(); }), "menu closes after " + base::ToUtf8(name));
}

}  // namespace

int main() {
  XInitThreads();
  test::Xvfb xvfb;
  if (!xvfb.Start() || !win::InstallGtkBackend()) {
    std::printf("FAIL no X display\n");
    return 1;
  }
  Display* x = XOpenDisplay(xvfb.display().c_str());
  char pattern[] = "/tmp/vt-menus-e2e-XXXXXX";
  if (!x || !::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const std::string d = dir.string();
  fs::create_directories(dir / "My Folder");
  fs::copy(fs::path(VT_SOURCE_DIR_FALLBACK) / "resources" / "Languages", dir / "Languages");
  for (const char* name : {"a b.txt", "r\xC3\xA9sum\xC3\xA9.txt", "#1.txt", "100%.txt"})
    std::ofstream(dir / "My Folder" / name) << "x";

  skin::RegisterSkinClasses();
  {
    classlib::TApplication application;
    auto* owner = new classlib::TForm(&application);
    classlib::ReadComponentText(*owner, MenusForm(), "menus.form");
    owner->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    owner->SetColor(0xE0D8D0);
    owner->SetBounds(10, 10, 560, 440);
    owner->Show();
    PumpUntil([] { return false; }, 200);

    app::testing::RecordingServices services;
    auto* pmfile = owner->Find<TVellPopupMenu>(u"pmfile");
    auto* pmsys = owner->Find<TVellPopupMenu>(u"pmsys");
    auto* pmedit = owner->Find<TVellPopupMenu>(u"pmedit");
    app::IMenuHost* menu_host = nullptr;
    // As the main window does: every language application builds the menus again.
    app::TProgramSettings::Hooks hooks;
    hooks.apply_language = [&] {
      if (!menu_host) return;
      app::BuildMenus(*pmfile, *pmsys, *menu_host);
      app::BuildEditMenu(*pmedit, *menu_host);
    };
    app::TProgramSettings settings(base::FromUtf8(d + "/"), services, hooks);
    settings.ListLanguageFiles();
    Records records;
    FakeResultList list({
        {records.File(d + "/My Folder", "a b.txt"), true},
        {records.File(d + "/My Folder", "r\xC3\xA9sum\xC3\xA9.txt"), true},
        {records.File(d + "/My Folder", "missing.txt"), true},
        {records.Folder(d + "/My Folder"), true},
        {records.File(d + "/My Folder", "#1.txt"), false},
        {records.File(d + "/My Folder", "100%.txt"), true},
    });
    Host host(list, settings, *owner);
    menu_host = &host;
    settings.SetLanguage(u"English");

    ClickItem(x, *owner, *pmfile, u"pmcpfile", "pmfile.png");
    // The file that is gone is said to be so; the others are copied all the same.
    Check(host.messages == std::vector<base::String>{base::FromUtf8(d) +
                                                     u"/My Folder/missing.txt is no longer there."},
          "the file that is gone is named");
    host.messages.clear();
    const std::string folder_uri = "file://" + d + "/My%20Folder";
    const std::string uris[] = {folder_uri + "/a%20b.txt", folder_uri + "/r%C3%A9sum%C3%A9.txt",
                                folder_uri, folder_uri + "/100%25.txt"};
    std::string uri_list, gnome = "copy";
    for (const std::string& uri : uris) {
      uri_list += uri + "\r\n";
      gnome += "\n" + uri;
    }
    const std::string text = d + "/My Folder/a b.txt\n" + d +
                             "/My Folder/r\xC3\xA9sum\xC3\xA9.txt\n" + d + "/My Folder\n" + d +
                             "/My Folder/100%.txt";
    std::optional<std::string> got = ReadClipboard("text/uri-list");
    Check(got == uri_list, "text/uri-list read back exactly:\n" + got.value_or("(none)"));
    got = ReadClipboard("x-special/gnome-copied-files");
    Check(got == gnome,
          "x-special/gnome-copied-files read back exactly:\n" + got.value_or("(none)"));
    got = ReadClipboard("UTF8_STRING");
    Check(got == text, "UTF-8 text read back exactly:\n" + got.value_or("(none)"));

    // Names replace the file list: a paste finds no older files.
    ClickItem(x, *owner, *pmfile, u"pmcpfilename");
    got = ReadClipboard("UTF8_STRING");
    Check(got == d + "/My Folder/a b.txt\n" + d + "/My Folder/r\xC3\xA9sum\xC3\xA9.txt\n" + d +
                     "/My Folder/\n" + d + "/My Folder/100%.txt\n",
          "full names read back with LF line ends:\n" + got.value_or("(none)"));
    Check(!ReadClipboard("text/uri-list"), "no file list left after copying names");

    // The language sub-menu: German builds the menus again in German.
    if (!PopUp(x, *owner, *pmsys)) return 1;
    auto [lx, ly] = On(*pmsys, 1, Named(*pmsys, u"pmLang"));
    Pointer(x, lx, ly);
    if (!PumpUntil([&] { return pmsys->Level(2).Form != nullptr; })) {
      Check(false, "language sub-menu opens");
      return 1;
    }
    Screenshot(x, "pmsys.png");
    TVellMenuItem* german = Named(*pmsys, u"pmLang")->GetItem(2);
    Check(german && german->Caption == u"German", "German is the third language");
    auto [gx, gy] = On(*pmsys, 2, german);
    Pointer(x, gx, ly);  // along the open item first, so the sub-menu stays
    Click(x, gx, gy);
    Check(PumpUntil([&] { return settings.LanguageName == u"German"; }), "German chosen");
    Check(Named(*pmfile, u"pmcpfile")->Caption == u"Datei kopieren", "the menus speak German");

    // Root's files are never trashed: the row stays and the message box says so.
    if (::geteuid() == 0) {
      list.rows = {{records.File(d + "/My Folder", "a b.txt"), true}};
      ClickItem(x, *owner, *pmfile, u"pmdel", "pmfile_de.png");
      Check(list.rows.size() == 1 && fs::exists(d + "/My Folder/a b.txt"), "root's file stays");
      Check(host.messages.size() == 1 && host.messages[0].find(u"Papierkorb") != base::String::npos,
            "the failure is shown in German");
    }
    app::SetLanguageFilePath(u"");
    owner->Free();
    PumpUntil([] { return false; }, 100);
  }
  fs::remove_all(dir);
  win::ShutdownWindowSystem();
  XCloseDisplay(x);
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
