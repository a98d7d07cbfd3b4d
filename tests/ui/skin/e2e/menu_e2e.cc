// End to end on the GTK backend under a private Xvfb, without a window manager and then under
// openbox: a three-level menu in the program's own skin pops up over its owner form, the
// pointer (through XTest) opens the sub-levels, a click runs an item once and takes every level
// window away, and a click outside the menu (on the owner, on the bare screen, into another
// program) closes it. The pushed levels carry per-pixel alpha. Exits non-zero when a check
// failed.
//
// VT_MENU_SCREENSHOT=<file.png> saves the screen with all three levels open.
#include <cstdio>
#include <vector>

#include "../menu_skin_form.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "classlib/png_image.h"
#include "platform/win/core/system.h"
#include "platform/win/gtk/gtk_backend.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/skin_classes.h"
// X11 last: its macros (KeyPress...) would break the headers above.
#include <X11/extensions/XTest.h>

#include "platform/win/e2e/x_session.h"
#include "support/save_screen.h"

using namespace vt;
using skin::TVellMenuItem;
using skin::TVellPopupMenu;
using win::e2e::failures;
using win::e2e::PumpUntil;
using win::e2e::ScreenPixel;

namespace {

TVellMenuItem* Add(TVellMenuItem* parent, const char16_t* caption,
                   classlib::TShortCut shortcut = 0) {
  auto* item = new TVellMenuItem;
  item->Caption = caption;
  item->SetShortCut(shortcut);
  if (parent) parent->AddItem(item);
  return item;
}

struct Menu {
  TVellMenuItem* recent;
  TVellMenuItem* more;
  TVellMenuItem* target;  // on level 3
};

// A file menu with a check mark, a radio group, a shortcut, a disabled item and two levels of
// sub-menus.
Menu Build(TVellPopupMenu& menu) {
  TVellMenuItem* open = Add(nullptr, u"Open", classlib::scCtrl | 'O');
  TVellMenuItem* recent = Add(nullptr, u"Open Recent");
  Add(recent, u"notes.txt");
  TVellMenuItem* more = Add(recent, u"More Places");
  Add(more, u"Documents");
  TVellMenuItem* target = Add(more, u"Downloads");
  Add(more, u"Music")->Enabled = false;
  Add(recent, u"report.pdf");
  TVellMenuItem* line = Add(nullptr, u"-");
  TVellMenuItem* hidden = Add(nullptr, u"Show Hidden Files", classlib::scCtrl | 'H');
  hidden->SetChecked(true);
  TVellMenuItem* by_name = Add(nullptr, u"Sort by Name");
  by_name->RadioItem = true;
  by_name->SetChecked(true);
  TVellMenuItem* by_size = Add(nullptr, u"Sort by Size");
  by_size->RadioItem = true;
  TVellMenuItem* line2 = Add(nullptr, u"-");
  TVellMenuItem* props = Add(nullptr, u"Properties", classlib::scAlt | 0x0D);
  props->Enabled = false;
  TVellMenuItem* quit = Add(nullptr, u"Quit", classlib::scCtrl | 'Q');
  for (TVellMenuItem* item : {open, recent, line, hidden, by_name, by_size, line2, props, quit})
    menu.AddItem(item);
  return {recent, more, target};
}

void Pointer(Display* x, gdi::Point p) {
  XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime);
  XFlush(x);
}

void Click(Display* x, gdi::Point p) {
  Pointer(x, p);
  PumpUntil([] { return false; }, 50);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

win::HWND LevelWindow(const TVellPopupMenu& menu, int level) {
  skin::TVellMenuForm* form = menu.Level(level).Form;
  return form ? form->Handle() : nullptr;
}

// The middle of an item of a shown level, on the screen.
gdi::Point On(const TVellPopupMenu& menu, int level, const TVellMenuItem* item) {
  win::RECT r{};
  win::GetWindowRect(LevelWindow(menu, level), &r);
  return {r.left + (item->Bounds.left + item->Bounds.right) / 2,
          r.top + (item->Bounds.top + item->Bounds.bottom) / 2};
}

bool Mapped(Display* x, const TVellPopupMenu& menu, int level) {
  win::HWND h = LevelWindow(menu, level);
  if (!h || !win::IsWindowVisible(h)) return false;
  win::RECT r{};
  win::GetWindowRect(h, &r);
  // The body's near-white in the middle of its left edge, inside the border: 0xF7F7F8 at the
  // menu's constant alpha of 250, a little lighter over the owner with a compositor.
  const uint32_t px = ScreenPixel(x, r.left + 9, r.top + r.Height() / 2);
  return (px >> 16) >= 0xF0 && ((px >> 8) & 0xFF) >= 0xF0 && (px & 0xFF) >= 0xF0;
}

uint8_t AlphaAt(const gdi::Surface& s, int x, int y) {
  return static_cast<uint8_t>(s.Pixel(x, y) >> 24);
}

// What the window system was given for the level: per-pixel alpha, transparent outside the
// shadow, partly transparent in it, opaque on the body.
void CheckPushedAlpha(const TVellPopupMenu& menu, int level) {
  win::core::Window* w = win::core::System::Get().Find(LevelWindow(menu, level));
  CHECK(w && w->pushed && w->pushed_per_pixel);
  if (!w) return;
  const gdi::Surface& s = w->pushed_image;
  CHECK(s.Width() == menu.Level(level).Width && s.Height() == menu.Level(level).Height);
  const int mid = s.Height() / 2;
  CHECK(AlphaAt(s, 0, 0) == 0);
  CHECK(AlphaAt(s, 0, mid) < 8);  // the outer end of the shadow
  CHECK(AlphaAt(s, 5, mid) > 0 && AlphaAt(s, 5, mid) < 64);
  CHECK(AlphaAt(s, s.Width() / 2, mid) == 255);
  CHECK(w->pushed_alpha == 250);
}

// Pops the menu up and waits until its first level shows.
bool PopUp(Display* x, TVellPopupMenu& menu) {
  menu.Popup(40, 30);
  return PumpUntil([&] { return Mapped(x, menu, 1); });
}

// A click on the owner form activates the program, as the click that opens a menu does.
void ActivateOwner(Display* x, classlib::TForm& owner) {
  Click(x, {300, 420});
  CHECK(PumpUntil([&] { return win::GetActiveWindow() == owner.Handle(); }));
  // A window manager moves its focus after the click; the program is active again after that.
  PumpUntil([] { return false; }, 300);
  CHECK(PumpUntil([&] { return win::GetActiveWindow() == owner.Handle(); }));
}

// A click at `p` outside the menu closes it and runs nothing.
void ClickOutside(Display* x, classlib::TForm& owner, TVellPopupMenu& menu, gdi::Point p,
                  const int& closes) {
  ActivateOwner(x, owner);
  CHECK(PopUp(x, menu));
  const win::HWND level1 = LevelWindow(menu, 1);
  const int before = closes;
  Click(x, p);
  CHECK(PumpUntil([&] { return !menu.Shown() && !win::IsWindow(level1); }));
  CHECK(closes == before + 1);
}

void Round(Display* x, ::Window other_program, const char* name) {
  std::fprintf(stderr, "round %s\n", name);
  skin::RegisterSkinClasses();
  classlib::TApplication app;
  auto* owner = new classlib::TForm(&app);
  int closes = 0;
  owner->PublishMethod<classlib::TNotifyEvent>("MenuClose", [&](classlib::TObject*) { ++closes; });
  classlib::ReadComponentText(*owner, skin::test::kMenuSkinForm, "menu.form");
  owner->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  owner->SetColor(0xE0D8D0);
  owner->SetBounds(10, 10, 480, 440);
  owner->Show();
  CHECK(PumpUntil([&] { return ScreenPixel(x, 480, 440) == 0xD0D8E0; }));
  ActivateOwner(x, *owner);

  auto* menu = owner->Find<TVellPopupMenu>(u"pmMenu");
  CHECK(menu != nullptr);
  if (!menu) return;
  Menu m = Build(*menu);
  int clicks = 0;
  m.target->OnClick = [&](classlib::TObject*) { ++clicks; };

  CHECK(PopUp(x, *menu));
  CheckPushedAlpha(*menu, 1);
  Pointer(x, On(*menu, 1, m.recent));
  CHECK(PumpUntil([&] { return Mapped(x, *menu, 2); }));
  CHECK(menu->OpenItem() == m.recent);
  Pointer(x, On(*menu, 2, m.more));
  CHECK(PumpUntil([&] { return Mapped(x, *menu, 3); }));
  CHECK(menu->OpenSubItem() == m.more);
  CheckPushedAlpha(*menu, 3);
  // The first level keeps the activation while the sub-levels show.
  CHECK(win::GetActiveWindow() == LevelWindow(*menu, 1));
  Pointer(x, On(*menu, 3, m.target));
  CHECK(PumpUntil([&] { return menu->HotItem() == m.target; }));
  if (const char* path = std::getenv("VT_MENU_SCREENSHOT")) {
    PumpUntil([] { return false; }, 300);
    test::SaveScreen(x, path);
  }

  const std::vector<win::HWND> levels{LevelWindow(*menu, 1), LevelWindow(*menu, 2),
                                      LevelWindow(*menu, 3)};
  Click(x, On(*menu, 3, m.target));
  CHECK(PumpUntil([&] { return clicks > 0; }));
  CHECK(PumpUntil([&] {
    for (win::HWND h : levels)
      if (win::IsWindow(h)) return false;
    return true;
  }));
  PumpUntil([] { return false; }, 200);
  CHECK(clicks == 1);
  CHECK(closes == 1);
  CHECK(!menu->Shown());
  CHECK(PumpUntil([&] { return ScreenPixel(x, 50, 50) == 0xD0D8E0; }));

  ClickOutside(x, *owner, *menu, {400, 400}, closes);  // on the owner form
  ClickOutside(x, *owner, *menu, {560, 400}, closes);  // on the bare screen
  int other_x = 0, other_y = 0;
  ::Window child;
  XTranslateCoordinates(x, other_program, DefaultRootWindow(x), 20, 20, &other_x, &other_y, &child);
  ClickOutside(x, *owner, *menu, {other_x, other_y}, closes);  // into another program
  CHECK(clicks == 1);
  owner->Free();
  PumpUntil([] { return false; }, 100);
}

}  // namespace

int main() {
  XInitThreads();
  win::e2e::Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  if (!win::InstallGtkBackend()) {
    std::fprintf(stderr, "GTK could not open %s\n", xvfb.display().c_str());
    return 1;
  }
  Display* probe = XOpenDisplay(xvfb.display().c_str());
  if (!probe) return 1;
  // Another program's window, to the right of the owner form.
  ::Window other =
      XCreateSimpleWindow(probe, DefaultRootWindow(probe), 520, 20, 100, 100, 0, 0, 0xFFFFFF);
  XMapWindow(probe, other);
  XSync(probe, False);
  Round(probe, other, "without a window manager");
  {
    win::e2e::Openbox openbox;
    if (!openbox.Start(probe)) {
      std::fprintf(stderr, "could not start openbox\n");
      ++failures;
    } else {
      Round(probe, other, "under openbox");
    }
    win::ShutdownWindowSystem();
  }
  XDestroyWindow(probe, other);
  XCloseDisplay(probe);
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures.load());
  return failures ? 1 : 0;
}
