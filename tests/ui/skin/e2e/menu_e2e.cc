// End to end on the GTK backend under a private Xvfb: a three-level menu in the program's own
// skin pops up over its owner form, the pointer (through XTest) opens the sub-levels, a click
// runs an item once and takes every level window away, and a click outside closes the menu
// again. The pushed levels carry per-pixel alpha. Exits non-zero on the first failed check.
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

#include "support/xvfb.h"

using namespace vt;
using skin::TVellMenuItem;
using skin::TVellPopupMenu;

namespace {

int failures = 0;
#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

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
  test::PumpUntil([] { return false; }, 50);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

win::HWND Window(const TVellPopupMenu& menu, int level) {
  skin::TVellMenuForm* form = menu.Level(level).Form;
  return form ? form->Handle() : nullptr;
}

// The middle of an item of a shown level, on the screen.
gdi::Point On(const TVellPopupMenu& menu, int level, const TVellMenuItem* item) {
  win::RECT r{};
  win::GetWindowRect(Window(menu, level), &r);
  return {r.left + (item->Bounds.left + item->Bounds.right) / 2,
          r.top + (item->Bounds.top + item->Bounds.bottom) / 2};
}

bool Mapped(Display* x, const TVellPopupMenu& menu, int level) {
  win::HWND h = Window(menu, level);
  if (!h || !win::IsWindowVisible(h)) return false;
  win::RECT r{};
  win::GetWindowRect(h, &r);
  // The body's near-white in the middle of its left edge, inside the border: 0xF7F7F8 at the
  // menu's constant alpha of 250, a little lighter over the owner with a compositor.
  const uint32_t px = test::ScreenPixel(x, r.left + 9, r.top + r.Height() / 2);
  return (px >> 16) >= 0xF0 && ((px >> 8) & 0xFF) >= 0xF0 && (px & 0xFF) >= 0xF0;
}

uint8_t AlphaAt(const gdi::Surface& s, int x, int y) {
  return static_cast<uint8_t>(s.Pixel(x, y) >> 24);
}

// What the window system was given for the level: per-pixel alpha, transparent outside the
// shadow, partly transparent in it, opaque on the body.
void CheckPushedAlpha(const TVellPopupMenu& menu, int level) {
  win::core::Window* w = win::core::System::Get().Find(Window(menu, level));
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

void SaveScreen(Display* x, const char* path) {
  const int w = DisplayWidth(x, 0), h = DisplayHeight(x, 0);
  XImage* img = XGetImage(x, DefaultRootWindow(x), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return;
  auto png = classlib::TPngImage::CreateBlank(classlib::COLOR_RGB, 8, w, h);
  for (int row = 0; row < h; ++row) {
    classlib::TPngPixel* out = png->Scanline(row);
    for (int col = 0; col < w; ++col) {
      const auto px = static_cast<uint32_t>(XGetPixel(img, col, row));
      out[col] = {static_cast<uint8_t>(px), static_cast<uint8_t>(px >> 8),
                  static_cast<uint8_t>(px >> 16), 0};
    }
  }
  XDestroyImage(img);
  png->SaveToFile(base::FromUtf8(path));
  std::fprintf(stderr, "screen saved to %s\n", path);
}

void Run(Display* x) {
  skin::RegisterSkinClasses();
  classlib::TApplication app;
  auto* owner = new classlib::TForm(&app);
  int closes = 0;
  owner->PublishMethod<classlib::TNotifyEvent>("MenuClose", [&](classlib::TObject*) { ++closes; });
  classlib::ReadComponentText(*owner, skin::test::kMenuSkinForm, "menu.form");
  owner->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  owner->SetColor(0xE0D8D0);
  owner->SetBounds(20, 20, 680, 520);
  owner->Show();
  CHECK(test::PumpUntil([&] { return test::ScreenPixel(x, 600, 500) == 0xD0D8E0; }));

  auto* menu = owner->Find<TVellPopupMenu>(u"pmMenu");
  CHECK(menu != nullptr);
  if (!menu) return;
  Menu m = Build(*menu);
  int clicks = 0;
  m.target->OnClick = [&](classlib::TObject*) { ++clicks; };

  menu->Popup(60, 50);
  CHECK(menu->Shown());
  CHECK(test::PumpUntil([&] { return Mapped(x, *menu, 1); }));
  CheckPushedAlpha(*menu, 1);

  Pointer(x, On(*menu, 1, m.recent));
  CHECK(test::PumpUntil([&] { return Mapped(x, *menu, 2); }));
  CHECK(menu->OpenItem() == m.recent);
  Pointer(x, On(*menu, 2, m.more));
  CHECK(test::PumpUntil([&] { return Mapped(x, *menu, 3); }));
  CHECK(menu->OpenSubItem() == m.more);
  CheckPushedAlpha(*menu, 3);
  // The first level keeps the activation while the sub-levels show.
  CHECK(win::GetActiveWindow() == Window(*menu, 1));
  Pointer(x, On(*menu, 3, m.target));
  CHECK(test::PumpUntil([&] { return menu->HotItem() == m.target; }));
  if (const char* path = std::getenv("VT_MENU_SCREENSHOT")) {
    test::PumpUntil([] { return false; }, 300);
    SaveScreen(x, path);
  }

  const std::vector<win::HWND> levels{Window(*menu, 1), Window(*menu, 2), Window(*menu, 3)};
  Click(x, On(*menu, 3, m.target));
  CHECK(test::PumpUntil([&] { return clicks > 0; }));
  CHECK(test::PumpUntil([&] {
    for (win::HWND h : levels)
      if (win::IsWindow(h)) return false;
    return true;
  }));
  test::PumpUntil([] { return false; }, 200);
  CHECK(clicks == 1);
  CHECK(closes == 1);
  CHECK(!menu->Shown());
  CHECK(test::PumpUntil([&] { return test::ScreenPixel(x, 70, 70) == 0xD0D8E0; }));

  // Again, and a click outside the menu closes it.
  menu->Popup(60, 50);
  CHECK(test::PumpUntil([&] { return Mapped(x, *menu, 1); }));
  const win::HWND again = Window(*menu, 1);
  Click(x, {600, 480});
  CHECK(test::PumpUntil([&] { return !menu->Shown() && !win::IsWindow(again); }));
  CHECK(closes == 2);
  CHECK(clicks == 1);
  owner->Free();
}

}  // namespace

int main() {
  XInitThreads();
  test::Xvfb xvfb;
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
  Run(probe);
  XCloseDisplay(probe);
  win::ShutdownWindowSystem();
  std::fprintf(stderr, failures ? "%d checks failed\n" : "all checks passed\n", failures);
  return failures ? 1 : 0;
}
